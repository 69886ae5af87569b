// The simulated appliance of sim_bluez.py as the tests of the whole program
// see it: its own records, and its control interface on the private system
// bus (what it took, the records it holds, its mode). Only inside
// sim_bluez.py.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <vector>

#ifndef PULTARA_SIM_APPLIANCE_DIR
#error "PULTARA_SIM_APPLIANCE_DIR names the folder of sim_appliance.py"
#endif

// The appliance's own records (960 bytes of recipes, then 28 of settings).
inline QByteArray ApplianceDefaults()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import sim_appliance as s; "
                                 "sys.stdout.write((s.default_recipes() + s.default_settings()).hex())"),
                  QStringLiteral(PULTARA_SIM_APPLIANCE_DIR)});
    if (!python.waitForFinished(10000))
        return {};
    return QByteArray::fromHex(python.readAllStandardOutput());
}

// The simulated appliance, through the simulation's control interface.
class SimAppliance {
public:
    // The command codes of the good frames the appliance took.
    std::vector<int> FramesSeen() const
    {
        QDBusReply<QByteArray> reply = Control().call(QStringLiteral("FramesSeen"));
        std::vector<int> codes;
        if (reply.isValid())
            for (char c : reply.value())
                codes.push_back(static_cast<unsigned char>(c));
        return codes;
    }
    // The command codes taken since `mark` (a size of FramesSeen).
    std::vector<int> FramesSince(std::size_t mark) const
    {
        std::vector<int> codes = FramesSeen();
        codes.erase(codes.begin(), codes.begin() + std::ptrdiff_t(std::min(mark, codes.size())));
        return codes;
    }
    int CountSince(std::size_t mark, int code) const
    {
        const std::vector<int> codes = FramesSince(mark);
        return int(std::count(codes.begin(), codes.end(), code));
    }
    // The codes since `mark` without the status requests (code 0x17) of the
    // poll.
    std::vector<int> CommandsSince(std::size_t mark) const
    {
        std::vector<int> codes = FramesSince(mark);
        codes.erase(std::remove(codes.begin(), codes.end(), StatusRequestCode), codes.end());
        return codes;
    }
    // The whole frames taken (20 bytes each).
    QList<QByteArray> Frames() const
    {
        const QDBusMessage reply = Control().call(QStringLiteral("Frames"));
        QList<QByteArray> frames;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return frames;
        const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            QByteArray frame;
            array >> frame;
            frames.push_back(frame);
        }
        array.endArray();
        return frames;
    }
    QByteArray Settings() const { return Record(QStringLiteral("Settings")); }
    QByteArray Recipes() const { return Record(QStringLiteral("Recipes")); }
    bool SetSettings(const QByteArray &bytes) const { return Call(QStringLiteral("SetSettings"), bytes); }
    bool SetRecipes(const QByteArray &bytes) const { return Call(QStringLiteral("SetRecipes"), bytes); }
    // "normal", "refuse" or "silent".
    bool SetMode(const QString &mode) const { return Call(QStringLiteral("SetMode"), mode); }
    // The appliance as at the start: its own records and status, the mode it
    // started with, nothing taken.
    bool Restore() const { return Call(QStringLiteral("Restore"), {}); }

private:
    static constexpr int StatusRequestCode = 0x17;

    static QDBusInterface Control()
    {
        return QDBusInterface(QStringLiteral("org.bluez"), QStringLiteral("/"),
                              QStringLiteral("org.pultara.SimAppliance"), QDBusConnection::systemBus());
    }
    static QByteArray Record(const QString &method)
    {
        QDBusReply<QByteArray> reply = Control().call(method);
        return reply.isValid() ? reply.value() : QByteArray();
    }
    static bool Call(const QString &method, const QVariant &argument)
    {
        QDBusInterface control = Control();
        const QDBusMessage reply = argument.isValid() ? control.call(method, argument) : control.call(method);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

// The command codes of the good frames the appliance took.
inline std::vector<int> FramesSeen()
{
    return SimAppliance().FramesSeen();
}
