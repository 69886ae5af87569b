// The status display: the appliance's last status report, read from the frame
// buffer as it stands, on the manual-control page (values, running program,
// start lamp), on the five hidden lamps, and into bytes 12..15 of the
// settings record.
#include "app/BV_pu_main.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <cstddef>
#include <iterator>

namespace {

// Positions in the status answer (bytes 0..17 of the frame buffer).
constexpr std::size_t WaterTemperatureByte = 1;
constexpr std::size_t ProcessorTemperatureByte = 2;
constexpr std::size_t HeaterTemperatureByte = 3;
constexpr std::size_t SoftwareVersionByte = 4;
constexpr std::size_t LampBitsByte = 5;
constexpr std::size_t RunningProgramByte = 7;
constexpr std::size_t TargetTemperatureByte = 8;
constexpr std::size_t CurrentStepByte = 9;
constexpr std::size_t DeviceByteByte = 13;
constexpr std::size_t CupCountLowByte = 14;
constexpr std::size_t CupCountHighByte = 15;

// Running program numbers of the status: 0..3 custom recipes, then the
// appliance's three fixed programs.
constexpr std::uint8_t ProgramTraditional = 4;
constexpr std::uint8_t ProgramFast = 5;
constexpr std::uint8_t ProgramMilk = 6;

QString Decimal(unsigned value)
{
    return QString::number(value);
}

} // namespace

void TForm1::ShowStatus(bool fromAnswer)
{
    auto &status = Protocol.FrameBuffer;

    // 1. Without an answer every lamp shows unlit.
    if (!fromAnswer)
        status[LampBitsByte] = 0;

    // 2. The six lamps, bit 0 first.
    TImage *const lamps[] = {CoffeeLEDImage,      WaterLEDImage, MilkLEDImage, TimeLEDImage,
                             TemperatureLEDImage, StartLEDImage};
    const unsigned lampBits = status[LampBitsByte];
    for (unsigned bit = 0; bit < std::size(lamps); ++bit)
        lamps[bit]->AssignPicture(((lampBits >> bit) & 1u) ? *RedImage : *GrayImage);

    // 3. Temperatures.
    Label15->SetCaption(Decimal(status[ProcessorTemperatureByte]));
    Label2->SetCaption(Decimal(status[WaterTemperatureByte]));
    Label11->SetCaption(Decimal(status[WaterTemperatureByte]));
    Label16->SetCaption(Decimal(status[HeaterTemperatureByte]));

    // 4. The running program: its name first, then the number under which the
    // page captions list it. Numbers above 6 leave the name as it was.
    const std::uint8_t program = status[RunningProgramByte];
    const bool russian = UiLanguage == 1;
    if (program < pultara::CustomRecipeCount) {
        RecipeNameLabel->SetCaption(
            QString::fromStdString(pultara::RecipeNameText(Records.RecipeBlock, program)));
        RecipeLabel->SetCaption(Decimal(program + 4u));
    } else if (program == ProgramTraditional) {
        RecipeNameLabel->SetCaption(russian ? QStringLiteral("КОФЕ ТРАДИЦИОННЫЙ")
                                            : QStringLiteral("COFFEE TRADITIONAL"));
        RecipeLabel->SetCaption(QStringLiteral("1"));
    } else if (program == ProgramFast) {
        RecipeNameLabel->SetCaption(russian ? QStringLiteral("ВОДА/КОФЕ БЫСТРЫЙ")
                                            : QStringLiteral("WATER/COFFEE FAST"));
        RecipeLabel->SetCaption(QStringLiteral("2"));
    } else if (program == ProgramMilk) {
        RecipeNameLabel->SetCaption(russian ? QStringLiteral("МОЛОКО") : QStringLiteral("MILK"));
        RecipeLabel->SetCaption(QStringLiteral("3"));
    } else {
        RecipeLabel->SetCaption(Decimal(program));
    }

    // 5. The other values.
    const unsigned cups = unsigned(status[CupCountLowByte]) | (unsigned(status[CupCountHighByte]) << 8);
    TargetTemperaturaLabel->SetCaption(Decimal(status[TargetTemperatureByte]));
    SoftwareVersionLabel->SetCaption(Decimal(status[SoftwareVersionByte]));
    StepLabel->SetCaption(Decimal(status[CurrentStepByte]));
    CupsNumberLabel->SetCaption(Decimal(cups));

    // 6. The settings record carries the cup count and the device byte back
    // to the appliance with its next write.
    using pultara::SettingsField;
    pultara::SetSettingsField(Records.SettingsBlock, SettingsField::CupCount, cups);
    pultara::SetSettingsField(Records.SettingsBlock, SettingsField::DeviceByte, status[DeviceByteByte]);
    pultara::SetSettingsField(Records.SettingsBlock, SettingsField::DeviceFlag, 1);
}
