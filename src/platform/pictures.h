// The pictures of the program, drawn by us: Bluetooth signs, lamp discs,
// toolbar glyphs, the appliance's keys and the legends of its lamps.
#pragma once

#include <QPixmap>
#include <QSize>

namespace pultara::platform {

// The Bluetooth sign: grey (not connected) or blue (connected).
QPixmap BluetoothSign(bool connected, int size = 16);

// A lamp disc: orange (lit) or grey (unlit).
QPixmap LampDisc(bool lit, int size = 10);

enum class Glyph {
    SaveToDevice,
    ReadFromDevice,
    ResetDefaults,
    Run,
    Stop,
    ZoomIn,
    ZoomOut,
    ShowAll,
    InsertStep,
    DeleteStep,
    SaveToFile,
    ReadFromFile,
};
// A toolbar glyph.
QPixmap ToolGlyph(Glyph glyph, int size = 20);

enum class ApplianceKey { Liquid, Time, Plus, Minus, Start };
// A key of the appliance's front panel, drawn to fill `size`.
QPixmap ApplianceKeyPicture(ApplianceKey key, QSize size);

// The legends of the appliance's lamps: coffee, water, milk, degrees, time.
QPixmap LampLegends(QSize size = QSize(201, 57));

} // namespace pultara::platform
