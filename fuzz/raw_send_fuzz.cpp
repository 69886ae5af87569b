// The raw send of the log page: any text, connected or not, with any write
// failing. What goes out is the low byte of each code unit, in writes of 1 to
// 20 bytes, and nothing after a failed write or while disconnected.
#include "fuzz_host.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

using namespace pultara;
using namespace pultara::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool connected = in.ConsumeBool();
    const std::size_t failingWrite = in.ConsumeIntegralInRange<std::size_t>(0, 200); // 0: none
    const std::int32_t failure = in.ConsumeIntegral<std::int32_t>();
    const std::size_t before = in.ConsumeIntegralInRange<std::size_t>(0, 2100); // bytes already waiting
    const std::size_t units = in.remaining_bytes() / 2;
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i)
        text.push_back(static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>()));

    FuzzEngine f(connected);
    f.host.writeResult = [&](std::size_t n) { return n == failingWrite ? failure : 0; };
    for (std::size_t i = 0; i < before; ++i)
        f.engine.AppendTxByte(0xA5);
    f.engine.SendRawText(text);

    std::string sent;
    for (const auto &w : f.host.writes) {
        Require(!w.empty() && w.size() <= MaxWriteSize);
        sent.append(w.begin(), w.end());
    }
    Require(f.state.TxCount >= 0 && f.state.TxCount <= static_cast<std::int32_t>(TxBufferSize));
    if (!connected) {
        Require(f.host.writes.empty() && f.state.TxCount == 0);
        return 0;
    }
    const bool failed = failingWrite != 0 && failure != 0 && f.host.writes.size() >= failingWrite;
    if (failed) {
        Require(f.host.writes.size() == failingWrite);
        Require(!f.state.IsConnected);
        return 0;
    }
    // Everything waiting went out, the text's bytes last, in order.
    Require(f.state.TxCount == 0);
    std::string expected(before, static_cast<char>(0xA5));
    for (char16_t ch : text)
        expected.push_back(static_cast<char>(ch & 0xFF));
    Require(sent == expected);
    return 0;
}
