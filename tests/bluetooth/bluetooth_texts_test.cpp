// Texts of the diagnostic lists, result codes, the device choice by name and
// the radio choice.
#include "platform/bluetooth/bluetooth_texts.h"
#include "platform/bluetooth/simulated_backend.h"
#include "platform/bluetooth/wcl_bluetooth.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BluetoothTexts, ResultCodesAreEightUpperCaseHexDigits)
{
    // The code is written as its unsigned 32-bit pattern, so -1 reads FFFFFFFF with no minus sign
    // and INT32_MIN reads 80000000; small codes are padded with zeros, 5 becoming 00000005.
    const std::pair<std::int32_t, const char *> cases[] = {
        {0, "00000000"}, {5, "00000005"}, {-1, "FFFFFFFF"}, {0x0005010A, "0005010A"}, {INT32_MIN, "80000000"}};
    for (const auto &[code, text] : cases)
        EXPECT_EQ(ResultCodeHex(code), text) << code;
    EXPECT_EQ(ErrorCellText(0x0005000B), "Error: 0x0005000B");
    EXPECT_EQ(ResultCodeName(WCL_E_GATT_TIMEOUT), "WCL_E_GATT_TIMEOUT");
    // A code that has no name falls back to its eight hex digits, so 0x1234 gives "00001234"
    // rather than an empty text.
    EXPECT_EQ(ResultCodeName(0x1234), "00001234");
}

TEST(BluetoothTexts, AddressesKeepTwelveDigitsAndReadBack)
{
    // Leading zeros must survive: 0x00123456789A has only ten significant digits, but its text
    // still has twelve.
    const std::pair<TwclBluetoothAddress, const char *> cases[] = {
        {0xC8FD194B2A01LL, "C8FD194B2A01"}, {0x00123456789ALL, "00123456789A"}, {0, "000000000000"}, {1, "000000000001"}};
    for (const auto &[address, text] : cases) {
        EXPECT_EQ(AddressText(address), text);
        // Starts at -1, which no case uses, so a parser that returned true without storing a
        // result would be caught by the comparison below.
        TwclBluetoothAddress back = -1;
        ASSERT_TRUE(ParseAddressText(AddressText(address), back));
        EXPECT_EQ(back, address);
    }
    TwclBluetoothAddress ignored = 0;
    // Thirteen zeros would still be the number 0, so only the length rules them out. "+1" and
    // "0x12" are forms that general number parsers often accept and that must be refused here.
    for (const char *bad : {"", "0000000000000", "00:11:22", "XYZ", "+1", "0x12"})
        EXPECT_FALSE(ParseAddressText(QString::fromLatin1(bad), ignored)) << bad;
}

TEST(BluetoothTexts, DeviceTypes)
{
    // Values outside the known types, 4 and -1, give the same text as 3 instead of failing.
    const std::pair<int, const char *> cases[] = {
        {0, "Classic"}, {1, "BLE"}, {2, "Mixed"}, {3, "Unknown"}, {4, "Unknown"}, {-1, "Unknown"}};
    for (const auto &[type, text] : cases)
        EXPECT_EQ(DeviceTypeText(type), text) << type;
}

TEST(BluetoothTexts, UuidsShortAndLong)
{
    EXPECT_EQ(UuidText(TwclGattUuid::Short(0xFFE0)), "FFE0");
    EXPECT_EQ(UuidText(TwclGattUuid::Short(0x000A)), "000A");
    // The 0xFFE0 service given in long form only stays long and is not 0xFFE0.
    const TwclGattUuid longForm = TwclGattUuid::Long(TwclGattUuid::Short(0xFFE0).ToQUuid());
    EXPECT_EQ(UuidText(longForm), "{0000FFE0-0000-1000-8000-00805F9B34FB}");
    // IsShort looks at the form as well as the number: the long form spells out the same
    // base-range UUID and still does not match.
    EXPECT_FALSE(longForm.IsShort(0xFFE0));
    // 32 digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(UuidText(longForm).size(), 38);
    // From the stack, a UUID in the base range becomes the short form.
    EXPECT_TRUE(TwclGattUuid::FromQUuid(longForm.LongUuid).IsShort(0xFFE0));
    // This UUID lies outside the base range, so it has no short form and FromQUuid must keep it
    // long. It is given in lower case and comes out in upper case.
    const QUuid custom("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}");
    EXPECT_FALSE(TwclGattUuid::FromQUuid(custom).IsShortUuid);
    EXPECT_EQ(UuidText(TwclGattUuid::FromQUuid(custom)), "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}");
}

TEST(BluetoothTexts, DescriptorKinds)
{
    // 0x2900 to 0x2905 each have a kind of their own; 0x2906 is the first number past them and,
    // like the unrelated 0xFFE2, falls to the custom kind.
    const std::pair<std::uint16_t, const char *> cases[] = {
        {0x2900, "dtCharacteristicExtendedProperties"}, {0x2901, "dtCharacteristicUserDescription"},
        {0x2902, "dtClientCharacteristicConfiguration"}, {0x2903, "dtServerCharacteristicConfiguration"},
        {0x2904, "dtCharacteristicFormat"},             {0x2905, "dtCharacteristicAggregateFormat"},
        {0x2906, "dtCustomDescriptor"},                 {0xFFE2, "dtCustomDescriptor"}};
    for (const auto &[uuid, text] : cases)
        EXPECT_EQ(DescriptorTypeText(DescriptorTypeOf(TwclGattUuid::Short(uuid))), text) << uuid;
    // A type number that matches no kind also gives the custom text.
    EXPECT_EQ(DescriptorTypeText(99), "dtCustomDescriptor");
}

TEST(BluetoothTexts, RowCellsInColumnOrder)
{
    EXPECT_EQ(ServiceRowCells(TwclGattService{TwclGattUuid::Short(0x1800), 0x0001}),
              (QStringList{"1800", "True", "0001"}));

    TwclGattCharacteristic c;
    // The three handles differ, so two swapped columns would show in the expected row.
    c.ServiceHandle = 0x000C;
    c.Uuid = TwclGattUuid::Short(0xFFE1);
    c.Handle = 0x000D;
    c.ValueHandle = 0x000E;
    c.IsReadable = true;
    c.IsWritableWithoutResponse = true;
    c.IsNotifiable = true;
    // Of the eight flag cells at the end, the three flags set above are True and the rest keep
    // their False defaults.
    EXPECT_EQ(CharacteristicRowCells(c), (QStringList{"FFE1", "True", "000C", "000D", "000E", "False", "True",
                                                      "False", "True", "False", "True", "False", "False"}));

    TwclGattDescriptor d;
    d.ServiceHandle = 0x000C;
    d.CharacteristicHandle = 0x000D;
    d.Uuid = TwclGattUuid::Short(0x2902);
    d.DescriptorType = dtClientCharacteristicConfiguration;
    d.Handle = 0x000F;
    EXPECT_EQ(DescriptorRowCells(d),
              (QStringList{"2902", "True", "000C", "000D", "000F", "dtClientCharacteristicConfiguration"}));
}

TEST(DeviceChoice, NameMatchesAnywhereWithoutRegardToCase)
{
    // Each case is device name, word sought, result. The word must lie inside the name, not the
    // other way round: "Brevon" is too short to match. The Cyrillic case is why the texts are read
    // as UTF-8.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"Brevona", "Brevona", true},   {"BREVONA", "Brevona", true},  {"brevona", "Brevona", true},
        {"My Brevona 2", "Brevona", true}, {"Brevon", "Brevona", false}, {"hmsoft", "HMsoft", true},
        {"HMSoft-01", "HMsoft", true}, {"", "HMsoft", false},         {"Кофе Brevona", "Brevona", true}};
    for (const auto &[name, word, match] : cases)
        EXPECT_EQ(NameContainsWord(QString::fromUtf8(name), QString::fromUtf8(word)), match) << name;
}

// One line of a made-up device list: the code that reading the name returns, and the name handed
// over with it.
struct Row {
    std::int32_t Result;
    QString Name;
};

struct ChoiceRun {
    int Chosen;
    std::vector<std::pair<int, QString>> Cells; // every write of a Name cell
};

// Runs ChooseDeviceRow over a fixed table. The three callbacks stand for the row count, the
// reading of a name and the writing of a Name cell; cells are logged in the order written, repeats
// included, so the passes can be told apart.
ChoiceRun Choose(const std::vector<Row> &rows)
{
    ChoiceRun run;
    run.Chosen = ChooseDeviceRow(
        [&] { return int(rows.size()); },
        [&](int row, QString &name) {
            name = rows[row].Name;
            return rows[row].Result;
        },
        [&](int row, const QString &cell) { run.Cells.emplace_back(row, cell); });
    return run;
}

TEST(DeviceChoice, ProductNameBeforeModuleNameThenRowOrder)
{
    struct Case {
        std::vector<Row> Rows;
        int Chosen;
    };
    // -1 means that no row was chosen. In the first case the whole list is searched for the
    // product name before the module name is tried, so row 1 beats row 0.
    const Case cases[] = {
        {{{0, "HMsoft"}, {0, "Brevona"}}, 1},        // product name wins over an earlier module
        {{{0, "Brevona A"}, {0, "Brevona B"}}, 0},   // two products: the earlier row
        {{{0, "Phone"}, {0, "hmsoft"}}, 1},          // only the module name
        {{{5, ""}, {0, "brevona"}}, 1},              // an unreadable name is skipped
        {{{0, "Phone"}, {0, "Watch"}}, -1},
        {{}, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Choose(cases[i].Rows).Chosen, cases[i].Chosen) << "case " << i;
}

TEST(DeviceChoice, NameCellsShowNamesOrErrorsAndPassTwoRewritesThem)
{
    const ChoiceRun run = Choose({{0, "Phone"}, {-1, ""}, {0, "HMsoft"}});
    EXPECT_EQ(run.Chosen, 2);
    // Six writes for three rows: both passes read the names again and write each cell, and an
    // unreadable name puts its error text in the cell.
    const std::vector<std::pair<int, QString>> expected = {
        {0, "Phone"}, {1, "Error: 0xFFFFFFFF"}, {2, "HMsoft"},  // pass 1: no product name
        {0, "Phone"}, {1, "Error: 0xFFFFFFFF"}, {2, "HMsoft"}}; // pass 2 stops at the module
    EXPECT_EQ(run.Cells, expected);
}

TEST(DeviceChoice, RowCountIsReadBeforeEveryRow)
{
    // The count grows from 1 to 2 while row 0 is read. A loop that kept the first count would end
    // pass 1 there; two reads in total show that row 1 was reached and chosen within pass 1.
    int count = 1;
    int reads = 0;
    const int chosen = ChooseDeviceRow(
        [&] { return count; },
        [&](int row, QString &name) {
            ++reads;
            if (row == 0)
                count = 2; // a row added while the names are read
            name = row == 1 ? "Brevona" : "Phone";
            return WCL_E_SUCCESS;
        },
        [](int, const QString &) {});
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(reads, 2);
}

TEST(RadioChoice, FirstAvailableRadioInManagerOrder)
{
    auto backend = std::make_shared<SimulatedBluetoothBackend>();
    backend->Radios.resize(3);
    backend->Radios[0].Available = false;
    // The manager shares the backend, so availability changed after Open is seen by the next call.
    TwclBluetoothManager manager(backend);
    EXPECT_EQ(FirstAvailableRadio(manager), nullptr); // not open
    manager.Open();
    ASSERT_NE(FirstAvailableRadio(manager), nullptr);
    // Radio 0 is unavailable and is passed over, although radio 2 could be used too.
    EXPECT_EQ(FirstAvailableRadio(manager)->Index(), 1);
    backend->Radios[1].Available = false;
    backend->Radios[2].Available = false;
    EXPECT_EQ(FirstAvailableRadio(manager), nullptr);
}

TEST(PairingRemoval, OnlyOnWindows10AndLater)
{
    // The build limit is inclusive: 1607 passes and 1606 does not. Build 9600 is above the limit
    // but fails with code 6, so both parts of the version count.
    const std::tuple<int, std::uint16_t, bool> cases[] = {
        {7, 1607, true}, {7, 19045, true}, {7, 1606, false}, {6, 9600, false}, {0, 0, false}};
    for (const auto &[code, build, needed] : cases)
        EXPECT_EQ(PairingRemovalNeeded(TwclWindowsVersion{code, build}), needed) << code << " " << build;
    // Reads the version of the machine the test runs on, so this line passes only where that
    // version does not meet the rule.
    EXPECT_FALSE(PairingRemovalNeeded(wclGetWindowsVersion()));
}

} // namespace
