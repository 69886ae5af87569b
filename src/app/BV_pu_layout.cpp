// The main window as its form description builds it: every control at its
// place with its design values, the focus order and the event bindings.
#include "app/BV_pu_main.h"

#include "platform/application.h"
#include "platform/pictures.h"

#include <QSlider>

#include <iterator>
#include <tuple>

#include <utility>

using pultara::platform::ApplianceKey;
using pultara::platform::Glyph;
using pultara::platform::LampDisc;
using pultara::platform::ToolGlyph;

namespace {

// The observer lives in a function-local static, so it is constructed on first use and does not
// depend on the initialisation order of other files. The reference lets SetHandlerObserver replace
// the same object that the closures made by Bound look up. It is empty until something is set.
pultara::app::HandlerObserver &handlerObserver()
{
    // A default-constructed observer tests false, which is how Bound knows that nobody is
    // listening.
    static pultara::app::HandlerObserver observer;
    return observer;
}

// Builds a control of type T as a child of `parent`. The coordinates are therefore relative to
// that parent, and Qt deletes the control with it, so the raw pointers kept in the form must not
// be deleted separately. T needs a constructor that takes just the parent. The name is read as
// Latin-1, so keep it plain ASCII.
template <class T>
T *Place(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, w, h);
    return control;
}

// An auto-sized label with its design text.
TLabel *PlaceLabel(QWidget *parent, const char *name, int x, int y, const QString &caption)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Only the position is given. The size is left to the label, which is why callers that change
    // the font afterwards have to see to it that the text is measured again.
    label->move(x, y);
    label->SetCaption(caption);
    return label;
}

// Toolbar button of 29 by 29 pixels with a 20 pixel glyph. Hints are switched on here, but the
// hint text is left to the caller because it differs from button to button.
TSpeedButton *PlaceSpeedButton(QWidget *parent, const char *name, int x, int y, Glyph glyph, bool flat)
{
    auto *button = Place<TSpeedButton>(parent, name, x, y, 29, 29);
    button->SetGlyph(ToolGlyph(glyph, 20));
    button->SetFlat(flat);
    button->SetShowHint(true);
    return button;
}

// A key drawn as a picture, flat so that no button frame surrounds it. The picture is made 4
// pixels smaller than the key in both directions: the 85 by 99 liquid key gets one of 81 by 95.
// Width and height must therefore stay above 4.
TSpeedButton *PlaceKey(QWidget *parent, const char *name, int x, int y, int w, int h, ApplianceKey key)
{
    auto *button = Place<TSpeedButton>(parent, name, x, y, w, h);
    button->SetGlyph(pultara::platform::ApplianceKeyPicture(key, QSize(w - 4, h - 4)));
    button->SetFlat(true);
    return button;
}

// A 10 by 10 lamp. `lit` only picks the disc it starts with. `visible` is applied explicitly, and
// that matters in Qt: a child hidden this way stays hidden when the window is shown, while the
// others appear together with their parent.
TImage *PlaceLamp(QWidget *parent, const char *name, int x, int y, bool lit, bool stretch, bool visible)
{
    auto *image = Place<TImage>(parent, name, x, y, 10, 10);
    image->SetPicture(LampDisc(lit, 10));
    image->SetStretch(stretch);
    image->setVisible(visible);
    return image;
}

TButton *PlaceDiagnosticButton(QWidget *parent, const char *name, int x, int y, int w, int h, const QString &caption)
{
    auto *button = Place<TButton>(parent, name, x, y, w, h);
    button->SetCaption(caption);
    // With no focus policy, neither Tab nor a click moves the keyboard focus onto a button that
    // lies where it cannot be seen.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Columns appear in the order of the initializer list, each a caption and a width in pixels.
// Captions are converted from Latin-1, so Cyrillic text would come out garbled here; the grid
// texts elsewhere go through fromUtf8 instead.
TListView *PlaceList(QWidget *parent, const char *name, int x, int y, int w, int h,
                     const std::initializer_list<std::pair<const char *, int>> &columns)
{
    auto *list = Place<TListView>(parent, name, x, y, w, h);
    for (const auto &[caption, width] : columns)
        list->AddColumn(QString::fromLatin1(caption), width);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

// The limits go in before the value, so the start value is set against its final range and not
// against whatever range the control is born with. Callers pass a value inside the limits, such as
// 30 within 1 to 100.
TSpinEdit *PlaceSpin(QWidget *parent, const char *name, int x, int y, int minimum, int maximum, int value)
{
    auto *spin = Place<TSpinEdit>(parent, name, x, y, 50, 22);
    spin->SetMinValue(minimum);
    spin->SetMaxValue(maximum);
    spin->SetValue(value);
    return spin;
}

TAdvCalculatorDropdown *PlaceDropdown(QWidget *parent, const char *name, int x, int y)
{
    auto *dropdown = Place<TAdvCalculatorDropdown>(parent, name, x, y, 75, 21);
    // Two decimals, set before the first value so that this value is already shown with them.
    dropdown->SetPrecision(2);
    dropdown->SetValue(0.0);
    return dropdown;
}

// The bold font is meant for the box, but Qt hands a parent's font down to children that have none
// of their own. Whatever is placed inside starts out bold, and BuildCustomPanel has to give those
// children the normal font again.
TGroupBox *PlaceEditorBox(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *box = Place<TGroupBox>(parent, name, x, y, w, h);
    box->setFont(PixelFont(QStringLiteral("Tahoma"), 11, true));
    return box;
}

TAdvTrackBar *PlaceTrackBar(QWidget *parent, const char *name, int x, int y, int w, int h, int minimum, int maximum,
                            int position)
{
    auto *bar = Place<TAdvTrackBar>(parent, name, x, y, w, h);
    // Range first, then position, for the same reason as in PlaceSpin: the start position belongs
    // to the new range.
    bar->SetRange(minimum, maximum);
    bar->SetPosition(position);
    return bar;
}

// Wraps a form method as an event handler. The argument types are deduced from the method, so a
// parameter taken by reference stays a reference and a handler can still answer through it. The
// closure keeps the bare form pointer and the bare name pointer: the form must outlive the events,
// and the name must be a string literal or live as long.
template <class... Args>
std::function<void(Args...)> Bound(TForm1 *form, const char *name, void (TForm1::*method)(Args...))
{
    return [form, name, method](Args... args) {
        // The observer is looked up at each event, not when the handler is bound, so one set after
        // the form was built still sees its events. It is told the name before the method runs.
        if (handlerObserver())
            handlerObserver()(name);
        (form->*method)(std::forward<Args>(args)...);
    };
}

} // namespace

namespace pultara::app {
// Replaces the observer for every form in the process; an empty function switches observing off.
// No lock guards it, so call it on the thread that delivers the events.
void SetHandlerObserver(HandlerObserver observer)
{
    handlerObserver() = std::move(observer);
}
} // namespace pultara::app

// The order of the steps matters. The image list must exist before the strip uses it, the strip
// creates the tab sheets on which the pages are built, and the focus order needs the controls of
// both the strip and the diagnostics. Events are bound last, so setting design values and choosing
// the page runs no handler on a half-built form.
TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    SetCaption(QStringLiteral("Brevona Pultara 1.2"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    // The page control starts at 46 and is 548 high, so it ends exactly at the client height of
    // 594. The diagnostic controls begin at x 636, beyond the width of 605, and the fixed size
    // keeps them out of sight.
    SetFixedClientSize(605, 594);
    SetBorder(bsSingle, true);
    SetPosition(poScreenCenter);
    SetVisibleAtCreation(true);

    BuildNonVisual();
    BuildStrip();
    BuildTraditionalPage();
    BuildCustomPanel();
    BuildHandControlPage();
    BuildDiagnostics();
    // The form description has the first custom page active.
    MainPageControl->SetActivePageIndex(1);
    // Comes after all the Build methods, because it dereferences controls made in BuildStrip and
    // BuildDiagnostics.
    SetFocusOrder();
    CreateRecipeParts();
    // Must stay the last step. Moving it up would let the range, position and page settings above
    // call into handlers that expect a finished form.
    BindEvents();
}

// Makes the parts without a place on the form. The timers and Bluetooth components get the form as
// parent. The dialogs and the image list are held by unique_ptr members instead, and the public
// pointers OpenDialog1, SaveDialog1 and ImageList1 only borrow them.
void TForm1::BuildNonVisual()
{
    StateMachineTimer = new TTimer(this);
    StateMachineTimer->setObjectName(QStringLiteral("StateMachineTimer"));
    // Both timers start disabled and have to be switched on elsewhere; their handlers are not
    // bound until BindEvents. The interval is in milliseconds, so 20 gives at most about 50 ticks
    // a second, while the status timer's 5000 gives one every five seconds.
    StateMachineTimer->SetEnabled(false);
    StateMachineTimer->SetInterval(20);
    CheckStatusTimer = new TTimer(this);
    CheckStatusTimer->setObjectName(QStringLiteral("CheckStatusTimer"));
    CheckStatusTimer->SetEnabled(false);
    CheckStatusTimer->SetInterval(5000);

    openDialog_ = std::make_unique<TOpenDialog>();
    OpenDialog1 = openDialog_.get();
    saveDialog_ = std::make_unique<TSaveDialog>();
    SaveDialog1 = saveDialog_.get();
    // The extension is given without its dot.
    SaveDialog1->SetDefaultExt(QStringLiteral("csv"));

    wclBluetoothManager1 = new TwclBluetoothManager(this);
    wclBluetoothManager1->setObjectName(QStringLiteral("wclBluetoothManager1"));
    wclGattClient1 = new TwclGattClient(this);
    wclGattClient1->setObjectName(QStringLiteral("wclGattClient1"));

    imageList_ = std::make_unique<TImageList>(16, 16);
    ImageList1 = imageList_.get();
    // The order of the two Add calls fixes the image numbers: the sign drawn with false becomes 0
    // and the one drawn with true becomes 1. BuildStrip refers to them by these numbers, so a new
    // picture belongs after them. Both are drawn at 16 pixels to match the list.
    ImageList1->Add(pultara::platform::BluetoothSign(false, 16));
    ImageList1->Add(pultara::platform::BluetoothSign(true, 16));
}

// Builds the row above the pages and then the page control with its empty sheets. The page
// builders take these sheets as parents, so this has to run before them.
void TForm1::BuildStrip()
{
    ConnectButton = Place<TButton>(this, "ConnectButton", 8, 4, 24, 25);
    ConnectButton->SetImages(ImageList1);
    // Image 0 is shown normally and image 1 while the mouse is over the button.
    ConnectButton->SetImageIndex(0);
    ConnectButton->SetHotImageIndex(1);
    ConnectButton->SetShowHint(true);

    // Starts unlit, directly below the connect button, whose lower edge is at 4 + 25 = 29.
    ConnectImage = PlaceLamp(this, "ConnectImage", 16, 29, false, true, true);

    // The bar numbered 2 stands to the left of the bar numbered 1: it ends at 128 + 200 = 328 and
    // the other begins at 334. Their ranges, 10 to 50 and 70 to 400, are the same as those the
    // notification fuzz target uses for the chart's StartTemperature and WaterVolume, so a changed
    // limit should be carried over there.
    CustomRecipe0TrackBar2 = PlaceTrackBar(this, "CustomRecipe0TrackBar2", 128, 1, 200, 34, 10, 50, 22);
    CustomRecipe0TrackBar2->SetTrackLabelVisible(true);
    CustomRecipe0TrackBar1 = PlaceTrackBar(this, "CustomRecipe0TrackBar1", 334, 1, 200, 32, 70, 400, 200);
    CustomRecipe0TrackBar1->SetTrackLabelVisible(true);

    LanguageButton = Place<TButton>(this, "LanguageButton", 560, 8, 38, 25);
    LanguageButton->SetCaption(QStringLiteral("RUS"));

    MainPageControl = Place<TPageControl>(this, "MainPageControl", 1, 46, 605, 548);
    // Each call appends a sheet to MainPageControl, so the order of the calls below decides the
    // page indexes.
    auto sheet = [this](const char *name, const QString &caption) {
        auto *page = new TTabSheet(MainPageControl, caption);
        page->setObjectName(QString::fromLatin1(name));
        return page;
    };
    // The resulting indexes are 0 for the traditional recipe, 1 to 4 for the custom recipes and 5
    // for hand control. The constructor relies on this when it activates page 1, and so does
    // anything else that works with page numbers; inserting a sheet in between shifts those after
    // it.
    TraditionTabSheet = sheet("TraditionTabSheet", QStringLiteral("(1) Традиционный рецепт"));
    CustomTabSheet0 = sheet("CustomTabSheet0", QStringLiteral("(4) "));
    CustomTabSheet1 = sheet("CustomTabSheet1", QStringLiteral("(5) "));
    CustomTabSheet2 = sheet("CustomTabSheet2", QStringLiteral("(6) "));
    CustomTabSheet3 = sheet("CustomTabSheet3", QStringLiteral("(7) "));
    HandControlSheet = sheet("HandControlSheet", QStringLiteral("Ручное управление"));
}

// Places the traditional recipe's toolbar, chart, settings grid and track bars on one panel. Their
// coordinates are relative to the panel, which itself sits at the sheet's origin.
void TForm1::BuildTraditionalPage()
{
    TraditionalPanel = Place<TPanel>(TraditionTabSheet, "TraditionalPanel", 0, 0, 593, 517);
    TraditionalPanel->SetBorderLine(false);
    QWidget *p = TraditionalPanel;

    // The negative y is intended for the whole toolbar row. Qt clips a child to its parent, so at
    // -2 the top two of the button's 29 pixels are cut off and it ends at 27.
    SaveTraditionalRecipeButton = PlaceSpeedButton(p, "SaveTraditionalRecipeButton", 11, -2, Glyph::SaveToDevice, true);
    SaveTraditionalRecipeButton->SetHint(QStringLiteral("Записать настройки в устройство"));
    ReadTraditionalRecipeButton = PlaceSpeedButton(p, "ReadTraditionalRecipeButton", 40, -2, Glyph::ReadFromDevice, true);
    ReadTraditionalRecipeButton->SetHint(QStringLiteral("Читать настройки устройства"));
    ResetTraditionalRecipeButton = PlaceSpeedButton(p, "ResetTraditionalRecipeButton", 69, -2, Glyph::ResetDefaults, true);
    ResetTraditionalRecipeButton->SetHint(QStringLiteral("Установить стандартные настройки"));
    Bevel1 = Place<TBevel>(p, "Bevel1", 107, 4, 11, 15);
    SpeedButton2 = PlaceSpeedButton(p, "SpeedButton2", 121, -2, Glyph::Run, true);
    SpeedButton2->SetHint(QStringLiteral("Запустить рецепт на выполнение"));
    SpeedButton1 = PlaceSpeedButton(p, "SpeedButton1", 148, -2, Glyph::Stop, true);
    SpeedButton1->SetHint(QStringLiteral("Остановить"));
    SpeedButton25 = PlaceSpeedButton(p, "SpeedButton25", 487, -1, Glyph::ZoomIn, true);
    SpeedButton25->SetHint(QStringLiteral("Увеличить  масштаб"));
    SpeedButton24 = PlaceSpeedButton(p, "SpeedButton24", 513, -1, Glyph::ZoomOut, true);
    SpeedButton24->SetHint(QStringLiteral("Уменьшить  масштаб"));
    SpeedButton20 = PlaceSpeedButton(p, "SpeedButton20", 540, -2, Glyph::ShowAll, true);
    SpeedButton20->SetHint(QStringLiteral("Показать все"));

    // Same position and size as CustomChart, and prepared by the same SetUpRecipeChart call. The
    // benchmark's WindowChart counts on the two being laid out alike and measures one chart for
    // both, so change them together.
    TraditionChart = Place<TChart>(p, "TraditionChart", 16, 25, 545, 237);
    // The power series is added first and the temperature series second, the order in which they
    // are also handed to SetUpRecipeChart.
    Tradition_Recipe_Power_Series = TraditionChart->AddSeries(QStringLiteral("Tradition_Recipe_Power_Series"));
    Tradition_Recipe_Temperature_Series =
        TraditionChart->AddSeries(QStringLiteral("Tradition_Recipe_Temperature_Series"));
    // UiLanguage is read while the constructor is still running, before OnCreate is even bound, so
    // it needs a valid start value of its own by then.
    pultara::SetUpRecipeChart(*TraditionChart, *Tradition_Recipe_Power_Series, *Tradition_Recipe_Temperature_Series,
                              UiLanguage);

    // The size is made to fit the content: 9 rows of 20 pixels fill the height of 180, and columns
    // of 350 and 45 leave 2 of the 397 pixels over. That is why the scroll bars and the mouse
    // wheel can be switched off below. Adding a row means changing the height as well.
    TraditionRecipeGrid = Place<TAdvStringGrid>(p, "TraditionRecipeGrid", 16, 303, 397, 180);
    TraditionRecipeGrid->SetColCount(2);
    TraditionRecipeGrid->SetRowCount(9);
    // Column 0 holds the captions and is fixed, which leaves column 1 as the one for values.
    TraditionRecipeGrid->SetFixedCols(1);
    TraditionRecipeGrid->SetDefaultRowHeight(20);
    TraditionRecipeGrid->SetColWidths(0, 350);
    TraditionRecipeGrid->SetColWidths(1, 45);
    TraditionRecipeGrid->SetFixedFont(PixelFont(QStringLiteral("Tahoma"), 11, true));
    TraditionRecipeGrid->SetScrollBars(ssNone);
    TraditionRecipeGrid->SetMouseWheel(false);
    TraditionRecipeGrid->SetEditing(true);
    TraditionRecipeGrid->SetFloatFormat(QStringLiteral("%.2f"));
    // One caption for each grid row, top to bottom. The count must agree with SetRowCount(9) and
    // with the loop below, and the order with the track bars, which stand beside the rows they
    // belong to. The literals are read as UTF-8, so the source has to be compiled with that
    // encoding.
    const char *const rowTexts[] = {
        "Этап 1. Мощность нагревателя, %.",
        "Этап 2. Мощность нагревателя, %.",
        "Этап 3. Температура приготовления, град С.",
        "Этап 3. Время приготовления, сек.",
        "Этап 4. Мощность на этапе подъема пенки, %.",
        "Этап 5. Длительность импульса нагревателя, сек.",
        "Этап 5. Количество импульсов нагревателя.",
        "Этап 5. Пауза между импульсами нагревателя, сек.",
        "Чувствительность датчика подъема пенки.",
    };
    for (int row = 0; row < 9; ++row)
        TraditionRecipeGrid->SetCells(0, row, QString::fromUtf8(rowTexts[row]));

    // Makes a track bar to the right of the grid, which ends at 16 + 397 = 413, six pixels before
    // the bar's x of 419. With a height of 18 it fits into a 20 pixel row. Its own value label is
    // off, unlike on the two bars of the strip.
    auto bar = [p](const char *name, int y, int minimum, int maximum, int position) {
        TAdvTrackBar *trackBar = PlaceTrackBar(p, name, 419, y, 134, 18, minimum, maximum, position);
        trackBar->SetPageSize(10);
        trackBar->SetTrackLabelVisible(false);
        return trackBar;
    };
    // A bar's y is about 303 + 20 times its row, and its number is the row plus 2: AdvTrackBar6 at
    // 383 stands beside row 4, the power while the foam rises. Rows 3, 5 and 7, the cooking time,
    // pulse length and pause between pulses, have no bar and are set in the grid alone. The limits
    // differ by row, for example 40 to 99 for the cooking temperature.
    AdvTrackBar2 = bar("AdvTrackBar2", 303, 10, 100, 100);
    AdvTrackBar3 = bar("AdvTrackBar3", 323, 10, 100, 100);
    AdvTrackBar4 = bar("AdvTrackBar4", 343, 40, 99, 90);
    AdvTrackBar6 = bar("AdvTrackBar6", 383, 10, 100, 100);
    AdvTrackBar8 = bar("AdvTrackBar8", 423, 0, 15, 15);
    AdvTrackBar10 = bar("AdvTrackBar10", 461, 5, 50, 50);
}

// There is one custom panel for four custom sheets. It is built on CustomTabSheet0, the page the
// constructor activates, and the other three sheets receive no controls here.
void TForm1::BuildCustomPanel()
{
    CustomPanel = Place<TPanel>(CustomTabSheet0, "CustomPanel", 0, 0, 593, 517);
    CustomPanel->SetBorderLine(false);
    QWidget *p = CustomPanel;

    SaveCustomRecipeButton = PlaceSpeedButton(p, "SaveCustomRecipeButton", 12, -2, Glyph::SaveToDevice, true);
    SaveCustomRecipeButton->SetHint(QStringLiteral("Записать рецепты в устройство"));
    ReadCustomRecipeButton = PlaceSpeedButton(p, "ReadCustomRecipeButton", 41, -2, Glyph::ReadFromDevice, true);
    ReadCustomRecipeButton->SetHint(QStringLiteral("Читать рецепты из устройства"));
    ResetCustomRecipeButton = PlaceSpeedButton(p, "ResetCustomRecipeButton", 70, -3, Glyph::ResetDefaults, true);
    ResetCustomRecipeButton->SetHint(QStringLiteral("Установить стандартные рецепты"));
    Bevel2 = Place<TBevel>(p, "Bevel2", 108, 6, 11, 15);
    SaveToFileCustomRecipeButton =
        PlaceSpeedButton(p, "SaveToFileCustomRecipeButton", 115, -3, Glyph::SaveToFile, false);
    SaveToFileCustomRecipeButton->SetHint(QStringLiteral("Записать рецепт в файл"));
    ReadFromFileCustomRecipeButton =
        PlaceSpeedButton(p, "ReadFromFileCustomRecipeButton", 144, -3, Glyph::ReadFromFile, false);
    ReadFromFileCustomRecipeButton->SetHint(QStringLiteral("Читать рецепт из файла"));
    Bevel3 = Place<TBevel>(p, "Bevel3", 181, 4, 11, 15);
    RunRecipeButton = PlaceSpeedButton(p, "RunRecipeButton", 197, -2, Glyph::Run, false);
    RunRecipeButton->SetHint(QStringLiteral("Запустить рецепт на выполнение"));
    StopRecipeButton = PlaceSpeedButton(p, "StopRecipeButton", 224, -2, Glyph::Stop, false);
    StopRecipeButton->SetHint(QStringLiteral("Остановить"));
    PlusScaleButton = PlaceSpeedButton(p, "PlusScaleButton", 487, -1, Glyph::ZoomIn, false);
    PlusScaleButton->SetHint(QStringLiteral("Увеличить  масштаб"));
    MinusScaleButton = PlaceSpeedButton(p, "MinusScaleButton", 513, -1, Glyph::ZoomOut, false);
    MinusScaleButton->SetHint(QStringLiteral("Уменьшить  масштаб"));
    AllScaleButton = PlaceSpeedButton(p, "AllScaleButton", 540, -2, Glyph::ShowAll, false);
    AllScaleButton->SetHint(QStringLiteral("Показать все"));

    CustomChart = Place<TChart>(p, "CustomChart", 16, 25, 545, 237);
    Recipe_1_Power_Series = CustomChart->AddSeries(QStringLiteral("Recipe_1_Power_Series"));
    Recipe_1_Temperature_Series = CustomChart->AddSeries(QStringLiteral("Recipe_1_Temperature_Series"));
    pultara::SetUpRecipeChart(*CustomChart, *Recipe_1_Power_Series, *Recipe_1_Temperature_Series, UiLanguage);

    SpeedButton18 = PlaceSpeedButton(p, "SpeedButton18", 20, 264, Glyph::InsertStep, false);
    SpeedButton18->SetHint(QStringLiteral("Вставить шаг"));
    SpeedButton19 = PlaceSpeedButton(p, "SpeedButton19", 46, 264, Glyph::DeleteStep, false);
    SpeedButton19->SetHint(QStringLiteral("Удалить шаг"));

    // The step list starts without rows, since no recipe has been shown yet. Cells cannot be
    // edited in place and a click selects the whole row; a step's values have their input fields
    // in the boxes below. At 22 pixels a row, the height of 130 shows fewer than six rows, hence
    // the vertical scroll bar.
    CustomRecipe0Grid = Place<TAdvStringGrid>(p, "CustomRecipe0Grid", 20, 290, 545, 130);
    CustomRecipe0Grid->SetColCount(6);
    CustomRecipe0Grid->SetRowCount(0);
    CustomRecipe0Grid->SetFixedCols(1);
    CustomRecipe0Grid->SetDefaultRowHeight(22);
    CustomRecipe0Grid->SetRowSelect(true);
    CustomRecipe0Grid->SetEditing(false);
    CustomRecipe0Grid->SetScrollBars(ssVertical);

    // Five operations in a fixed order: heat, pause, signal, foam sensor on and foam sensor off.
    // The first four have an editor box below; for switching the sensor off none is built.
    OperationComboBox = Place<TComboBox>(p, "OperationComboBox", 20, 426, 229, 22);
    OperationComboBox->SetItems({QStringLiteral("Нагрев"), QStringLiteral("Пауза"), QStringLiteral("Cигнал"),
                                 QStringLiteral("Датчик пенки включить"), QStringLiteral("Датчик пенки выключить")});

    const QFont normal = PixelFont(QStringLiteral("Tahoma"), 11);
    // Undoes the bold font inherited from an editor box. A control added to one of the boxes must
    // also be added to its normalFont list, or it will show in bold.
    auto normalFont = [&normal](std::initializer_list<QWidget *> widgets) {
        for (QWidget *widget : widgets)
            widget->setFont(normal);
    };

    // Of the four editor boxes, this one stands at the bottom under the combo box. The other three
    // keep design positions that overlap the chart, which spans y 25 to 262: the pause box, for
    // example, is at y 71. Nothing in this method hides or moves them, so which box is seen, and
    // where, is settled outside it.
    heatGroupBox = PlaceEditorBox(p, "heatGroupBox", 20, 454, 545, 40);
    Label5 = PlaceLabel(heatGroupBox, "Label5", 8, 12, QStringLiteral("Мощность"));
    PowerSpinEdit = PlaceSpin(heatGroupBox, "PowerSpinEdit", 71, 8, 10, 100, 10);
    // With limits of 10 and 100 and a step of 10, the arrows run through the ten values 10, 20 and
    // so on up to 100.
    PowerSpinEdit->SetIncrement(10);
    Label4 = PlaceLabel(heatGroupBox, "Label4", 185, 12, QStringLiteral("Температура"));
    TemperatureSpinEdit = PlaceSpin(heatGroupBox, "TemperatureSpinEdit", 258, 8, 0, 100, 0);
    Label6 = PlaceLabel(heatGroupBox, "Label6", 358, 12, QStringLiteral("Продолжительность"));
    TimeDropdown = PlaceDropdown(heatGroupBox, "TimeDropdown", 463, 8);
    normalFont({Label5, PowerSpinEdit, Label4, TemperatureSpinEdit, Label6, TimeDropdown});

    pauseGroupBox = PlaceEditorBox(p, "pauseGroupBox", 343, 71, 230, 40);
    Label9 = PlaceLabel(pauseGroupBox, "Label9", 40, 12, QStringLiteral("Продолжительность"));
    PauseTimeDropdown = PlaceDropdown(pauseGroupBox, "PauseTimeDropdown", 148, 8);
    normalFont({Label9, PauseTimeDropdown});

    signalGroupBox = PlaceEditorBox(p, "signalGroupBox", 123, 145, 346, 40);
    Label7 = PlaceLabel(signalGroupBox, "Label7", 16, 13, QStringLiteral("Включений в серии"));
    SignalTicksSpinEdit = PlaceSpin(signalGroupBox, "SignalTicksSpinEdit", 124, 9, 1, 100, 30);
    Label8 = PlaceLabel(signalGroupBox, "Label8", 228, 13, QStringLiteral("Серий"));
    SignalSeriesSpinEdit = PlaceSpin(signalGroupBox, "SignalSeriesSpinEdit", 266, 9, 1, 100, 10);
    normalFont({Label7, SignalTicksSpinEdit, Label8, SignalSeriesSpinEdit});

    FoamSensorGroupBox = PlaceEditorBox(p, "FoamSensorGroupBox", 31, 191, 545, 59);
    Label20 = PlaceLabel(FoamSensorGroupBox, "Label20", 12, 12, QStringLiteral("После срабатывания переход на  шаг:"));
    // The target is a step number counted from 1, with 28 as the highest. The label below tells
    // the user that 28 ends the recipe, so its text and this maximum belong together.
    FoamSensorSpinEdit = PlaceSpin(FoamSensorGroupBox, "FoamSensorSpinEdit", 215, 8, 1, 28, 1);
    Label22 = PlaceLabel(FoamSensorGroupBox, "Label22", 362, 12, QStringLiteral("Чувствительность"));
    ThresholdSpinEdit = PlaceSpin(FoamSensorGroupBox, "ThresholdSpinEdit", 463, 8, 0, 100, 0);
    Label21 = PlaceLabel(FoamSensorGroupBox, "Label21", 12, 37,
                         QStringLiteral("Для окончания рецепта после срабатывания введите номер  шага: 28"));
    normalFont({Label20, FoamSensorSpinEdit, Label22, ThresholdSpinEdit, Label21});
    // PlaceLabel set these captions while the labels still had the bold font of their box, so
    // their sizes were measured for bold text. Now that the normal font is in place they are
    // measured again.
    for (TLabel *label : {Label5, Label4, Label6, Label9, Label7, Label8, Label20, Label22, Label21})
        label->adjustSize();
}

// Builds a copy of the appliance's front with its keys and lamps, and below it a box with the
// current readings.
void TForm1::BuildHandControlPage()
{
    Panel2 = Place<TPanel>(HandControlSheet, "Panel2", 92, 12, 429, 304);
    Panel2->SetColor(Qt::white);
    Panel2->SetBorderLine(true);

    // Created empty and given its caption last, so that the auto-sized label is measured with the
    // 32 pixel font and not with the inherited one.
    Label11 = PlaceLabel(Panel2, "Label11", 192, 7, QString());
    Label11->setFont(PixelFont(QStringLiteral("Tahoma"), 32));
    Label11->SetFontColor(QColor(255, 0, 0));
    Label11->SetCaption(QStringLiteral("100"));

    RecipeNameLabel = Place<TLabel>(Panel2, "RecipeNameLabel", 8, 52, 409, 25);
    // Without auto-sizing, the label keeps its width of 409 whatever name it shows, and centring
    // works across that whole width. This is also why it is made with Place and not with
    // PlaceLabel.
    RecipeNameLabel->SetAutoSize(false);
    RecipeNameLabel->setAlignment(Qt::AlignCenter);
    RecipeNameLabel->setFont(PixelFont(QStringLiteral("Tahoma"), 21));
    RecipeNameLabel->SetFontColor(QColor(51, 153, 255)); // menu highlight
    RecipeNameLabel->SetCaption(QStringLiteral("RecipeNameLabel"));

    Image13 = Place<TImage>(Panel2, "Image13", 24, 114, 201, 57);
    // The picture is drawn at exactly the size of the control, 201 by 57. Change both sizes
    // together.
    Image13->SetPicture(pultara::platform::LampLegends(QSize(201, 57)));
    StartLEDImage = PlaceLamp(Panel2, "StartLEDImage", 354, 158, false, true, true);

    // Qt stacks later children above earlier ones. The plus key (x from 214, y from 158) overlaps
    // the corner of Image13, which reaches 225 and 171, and lies on top because it is created
    // afterwards. Keep the keys after the picture so that the picture does not cover them.
    LiquidButton = PlaceKey(Panel2, "LiquidButton", 24, 182, 85, 99, ApplianceKey::Liquid);
    TimeButton = PlaceKey(Panel2, "TimeButton", 120, 190, 80, 81, ApplianceKey::Time);
    PlusButton = PlaceKey(Panel2, "PlusButton", 214, 158, 86, 72, ApplianceKey::Plus);
    MinusButton = PlaceKey(Panel2, "MinusButton", 214, 231, 85, 62, ApplianceKey::Minus);
    StartButton = PlaceKey(Panel2, "StartButton", 317, 190, 82, 81, ApplianceKey::Start);

    GroupBox2 = Place<TGroupBox>(HandControlSheet, "GroupBox2", 194, 322, 221, 194);
    GroupBox2->SetCaption(QStringLiteral("Текущие параметры"));
    const QFont valueFont = PixelFont(QStringLiteral("MS Sans Serif"), 11);
    // Makes one line of the readings box: a caption on the left and its value at x 177. The
    // value's y is passed separately because the last two lines set it one pixel lower, such as
    // 146 and 147. The value label gets its font before the text "00", so it is measured with the
    // right one.
    auto row = [this, &valueFont](const char *captionName, const char *caption, const char *valueName, int y,
                                  int valueY) {
        TLabel *captionLabel = PlaceLabel(GroupBox2, captionName, 16, y, QString::fromUtf8(caption));
        TLabel *valueLabel = PlaceLabel(GroupBox2, valueName, 177, valueY, QString());
        valueLabel->setFont(valueFont);
        valueLabel->SetCaption(QStringLiteral("00"));
        return std::make_pair(captionLabel, valueLabel);
    };
    // The tie order is caption label first, value label second, as the lambda returns them. Both
    // are TLabel pointers, so the compiler would accept a swap and readings would then overwrite
    // captions. The lines are 19 pixels apart: 32, 51, 70 and so on.
    std::tie(Label12, Label2) = row("Label12", "Температура воды", "Label2", 32, 32);
    std::tie(Label13, Label15) = row("Label13", "Температура процессора", "Label15", 51, 51);
    std::tie(Label14, Label16) = row("Label14", "Температура нагревателя", "Label16", 70, 70);
    std::tie(Label18, RecipeLabel) = row("Label18", "Текущий рецепт", "RecipeLabel", 89, 89);
    std::tie(Label3, StepLabel) = row("Label3", "Текущий шаг", "StepLabel", 108, 108);
    std::tie(Label10, TargetTemperaturaLabel) = row("Label10", "Целевая температура", "TargetTemperaturaLabel", 127, 127);
    std::tie(Label19, CupsNumberLabel) = row("Label19", "Количество чашек", "CupsNumberLabel", 146, 147);
    std::tie(Label17, SoftwareVersionLabel) = row("Label17", "Версия ПО", "SoftwareVersionLabel", 165, 166);

    RESET_CONTROLLERButton1 = Place<TButton>(HandControlSheet, "RESET_CONTROLLERButton1", 463, 480, 126, 25);
    RESET_CONTROLLERButton1->SetCaption(QStringLiteral("Сброс контроллера"));
}

// Although out of sight, these controls have to exist: SetFocusOrder and BindEvents use many of
// them without checking for null. They are children of the form itself, not of a page, so
// switching pages does not affect them.
void TForm1::BuildDiagnostics()
{
    // Outside the visible client area: the user never sees them, so they take
    // no keyboard focus either.
    edCharVal = Place<TEdit>(this, "edCharVal", 648, 8, 185, 21);
    edCharVal->SetText(QStringLiteral("123456"));
    edCharVal->setFocusPolicy(Qt::NoFocus);
    btSetValue = PlaceDiagnosticButton(this, "btSetValue", 839, 8, 67, 25, QStringLiteral("Set value"));
    Memo1 = Place<TMemo>(this, "Memo1", 648, 35, 209, 131);
    Memo1->setFocusPolicy(Qt::NoFocus);
    clearButton2 = PlaceDiagnosticButton(this, "clearButton2", 648, 172, 105, 25, QStringLiteral("Clear"));
    copyButton1 = PlaceDiagnosticButton(this, "copyButton1", 752, 172, 105, 25, QStringLiteral("Copy to clipboard"));

    // Code that fills a list has to supply its values in the column order given here, as the
    // columns are told apart by position.
    lvDevices = PlaceList(this, "lvDevices", 636, 217, 476, 95, {{"Address", 150}, {"Name", 150}, {"Device type", 150}});
    lvServices = PlaceList(this, "lvServices", 636, 318, 476, 79, {{"UUID", 200}, {"Is short UUID", 80}, {"Handle", 100}});
    lvCharacteristics = PlaceList(this, "lvCharacteristics", 636, 407, 476, 99,
                                  {{"UUID", 200},
                                   {"Is short UUID", 80},
                                   {"Service handle", 90},
                                   {"Handle", 100},
                                   {"Value handle", 100},
                                   {"Is broadcastable", 80},
                                   {"Is readable", 80},
                                   {"Is writable", 80},
                                   {"Is writable without response", 80},
                                   {"Is signed writable", 80},
                                   {"Is notifiable", 80},
                                   {"Is indicatable", 80},
                                   {"Has extended properties", 80}});
    lvDescriptors = PlaceList(this, "lvDescriptors", 636, 512, 476, 114,
                              {{"UUID", 200},
                               {"Is short UUID", 80},
                               {"Service handle", 80},
                               {"Characteristic handle", 80},
                               {"Handle", 100},
                               {"Type", 100}});

    ReadStatusButton = PlaceDiagnosticButton(this, "ReadStatusButton", 730, 632, 85, 25, QStringLiteral("READ_STATUS"));
    BadDataButton = PlaceDiagnosticButton(this, "BadDataButton", 821, 632, 85, 25, QStringLiteral("send bad data"));
    Save_ini_file = PlaceDiagnosticButton(this, "Save_ini_file", 912, 630, 85, 25, QStringLiteral("save ini file"));
    Label1 = PlaceLabel(this, "Label1", 923, 644, QStringLiteral("OK"));

    // One image holds the unlit disc and the other the lit one. Both are hidden explicitly, so
    // showing the form does not bring them up.
    GrayImage = PlaceLamp(this, "GrayImage", 1019, 207, false, false, false);
    RedImage = PlaceLamp(this, "RedImage", 1035, 207, true, false, false);
    CoffeeLEDImage = PlaceLamp(this, "CoffeeLEDImage", 773, 656, false, true, false);
    WaterLEDImage = PlaceLamp(this, "WaterLEDImage", 797, 656, false, true, false);
    MilkLEDImage = PlaceLamp(this, "MilkLEDImage", 821, 656, false, true, false);
    TemperatureLEDImage = PlaceLamp(this, "TemperatureLEDImage", 876, 656, false, true, false);
    TimeLEDImage = PlaceLamp(this, "TimeLEDImage", 904, 656, false, true, false);
}

// Needs the strip and the diagnostic controls to be built. A control with the NoFocus policy keeps
// its place in the chain, but Tab passes over it.
void TForm1::SetFocusOrder()
{
    // The design's order of the window's own controls; the diagnostic ones
    // (first in it) take no focus, so Tab runs through the pages, the connect
    // button, the two track bars and the language button.
    QWidget *const order[] = {lvDevices,      lvCharacteristics, lvServices,      lvDescriptors,
                              edCharVal,      btSetValue,        Memo1,           copyButton1,
                              clearButton2,   ReadStatusButton,  BadDataButton,   MainPageControl,
                              ConnectButton,  CustomRecipe0TrackBar1, CustomRecipe0TrackBar2, Save_ini_file,
                              LanguageButton};
    // setTabOrder puts its second widget right after its first, so the chain has to be linked from
    // front to back: 17 entries take 16 calls. Comparing i + 1 with the size stops before order[i
    // + 1] would run past the end.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // The window opens with the focus on the page control.
    SetActiveControl(MainPageControl);
}

// Connects the controls to the form's methods. The text given to Bound is what the observer is
// told, and nothing ties it to the method pointer beside it, so renaming a handler means changing
// both. It names the handler, not the control: where several controls share a handler, the
// observer hears the same name for each.
void TForm1::BindEvents()
{
    OnCreate = Bound(this, "FormCreate", &TForm1::FormCreate);
    OnClose = Bound(this, "FormClose", &TForm1::FormClose);

    ConnectButton->OnClick = Bound(this, "ConnectButtonClick", &TForm1::ConnectButtonClick);
    LanguageButton->OnClick = Bound(this, "LanguageButtonClick", &TForm1::LanguageButtonClick);
    // Both bars of the strip share one handler, so moving either of them leads to the same update.
    CustomRecipe0TrackBar1->OnChange = Bound(this, "CustomRecipe0TrackBar1Change", &TForm1::CustomRecipe0TrackBar1Change);
    CustomRecipe0TrackBar2->OnChange = Bound(this, "CustomRecipe0TrackBar1Change", &TForm1::CustomRecipe0TrackBar1Change);
    MainPageControl->OnChange = Bound(this, "MainPageControlChange", &TForm1::MainPageControlChange);

    SaveTraditionalRecipeButton->OnClick =
        Bound(this, "SaveTraditionalRecipeButtonClick", &TForm1::SaveTraditionalRecipeButtonClick);
    ReadTraditionalRecipeButton->OnClick =
        Bound(this, "ReadTraditionalRecipeButtonClick", &TForm1::ReadTraditionalRecipeButtonClick);
    ResetTraditionalRecipeButton->OnClick =
        Bound(this, "ResetTraditionalRecipeButtonClick", &TForm1::ResetTraditionalRecipeButtonClick);
    // The traditional page has its own run, stop and zoom buttons, but they lead to the same
    // methods as those on the custom panel. A change in one of these handlers therefore affects
    // both pages.
    SpeedButton2->OnClick = Bound(this, "RunRecipeButtonClick", &TForm1::RunRecipeButtonClick);
    RunRecipeButton->OnClick = Bound(this, "RunRecipeButtonClick", &TForm1::RunRecipeButtonClick);
    SpeedButton1->OnClick = Bound(this, "StopRecipeButtonClick", &TForm1::StopRecipeButtonClick);
    StopRecipeButton->OnClick = Bound(this, "StopRecipeButtonClick", &TForm1::StopRecipeButtonClick);
    SpeedButton25->OnClick = Bound(this, "PlusScaleButtonClick", &TForm1::PlusScaleButtonClick);
    PlusScaleButton->OnClick = Bound(this, "PlusScaleButtonClick", &TForm1::PlusScaleButtonClick);
    SpeedButton24->OnClick = Bound(this, "MinusScaleButtonClick", &TForm1::MinusScaleButtonClick);
    MinusScaleButton->OnClick = Bound(this, "MinusScaleButtonClick", &TForm1::MinusScaleButtonClick);
    SpeedButton20->OnClick = Bound(this, "AllScaleButtonClick", &TForm1::AllScaleButtonClick);
    AllScaleButton->OnClick = Bound(this, "AllScaleButtonClick", &TForm1::AllScaleButtonClick);

    TraditionRecipeGrid->OnSelectCell = Bound(this, "TraditionRecipeGridSelectCell", &TForm1::TraditionRecipeGridSelectCell);
    TraditionRecipeGrid->OnCanEditCell =
        Bound(this, "TraditionRecipeGridCanEditCell", &TForm1::TraditionRecipeGridCanEditCell);
    TraditionRecipeGrid->OnCellsChanged =
        Bound(this, "TraditionRecipeGridCellsChanged", &TForm1::TraditionRecipeGridCellsChanged);
    TraditionRecipeGrid->OnGetEditorType =
        Bound(this, "TraditionRecipeGridGetEditorType", &TForm1::TraditionRecipeGridGetEditorType);
    TraditionRecipeGrid->OnDragScroll = Bound(this, "TraditionRecipeGridDragScroll", &TForm1::TraditionRecipeGridDragScroll);
    // The six bars share one handler, which therefore has to find out for itself which grid row a
    // change concerns.
    for (TAdvTrackBar *bar : {AdvTrackBar2, AdvTrackBar3, AdvTrackBar4, AdvTrackBar6, AdvTrackBar8, AdvTrackBar10})
        bar->OnChange = Bound(this, "AdvTrackBar0Change", &TForm1::AdvTrackBar0Change);

    SaveCustomRecipeButton->OnClick = Bound(this, "SaveCustomRecipeButtonClick", &TForm1::SaveCustomRecipeButtonClick);
    ReadCustomRecipeButton->OnClick = Bound(this, "ReadCustomRecipeButtonClick", &TForm1::ReadCustomRecipeButtonClick);
    ResetCustomRecipeButton->OnClick = Bound(this, "ResetCustomRecipeButtonClick", &TForm1::ResetCustomRecipeButtonClick);
    SaveToFileCustomRecipeButton->OnClick =
        Bound(this, "SaveToFileCustomRecipeButtonClick", &TForm1::SaveToFileCustomRecipeButtonClick);
    ReadFromFileCustomRecipeButton->OnClick =
        Bound(this, "ReadFromFileCustomRecipeButtonClick", &TForm1::ReadFromFileCustomRecipeButtonClick);
    CustomChart->OnClickSeries = Bound(this, "CustomChartClickSeries", &TForm1::CustomChartClickSeries);
    CustomRecipe0Grid->OnClickCell = Bound(this, "CustomRecipe0GridClickCell", &TForm1::CustomRecipe0GridClickCell);
    CustomRecipe0Grid->OnSelectCell = Bound(this, "CustomRecipe0GridSelectCell", &TForm1::CustomRecipe0GridSelectCell);
    SpeedButton18->OnClick = Bound(this, "InsertStepButtonClick", &TForm1::InsertStepButtonClick);
    SpeedButton19->OnClick = Bound(this, "DeleteStepButtonClick", &TForm1::DeleteStepButtonClick);
    // Choosing an operation applies the input at once, while the number fields below apply theirs
    // when the focus leaves them, so a half-typed number is not taken as a step's value.
    OperationComboBox->OnChange = Bound(this, "ApplyInputValues", &TForm1::ApplyInputValues);
    for (TSpinEdit *spin : {PowerSpinEdit, TemperatureSpinEdit, SignalTicksSpinEdit, SignalSeriesSpinEdit,
                            FoamSensorSpinEdit, ThresholdSpinEdit})
        spin->OnExit = Bound(this, "ApplyInputValues", &TForm1::ApplyInputValues);
    TimeDropdown->OnExit = Bound(this, "ApplyInputValues", &TForm1::ApplyInputValues);
    PauseTimeDropdown->OnExit = Bound(this, "ApplyInputValues", &TForm1::ApplyInputValues);
    // TimeDropdown is the one field here with two events: CheckInputValues runs on each change,
    // and ApplyInputValues when the field is left.
    TimeDropdown->OnChange = Bound(this, "CheckInputValues", &TForm1::CheckInputValues);

    HandControlSheet->OnShow = Bound(this, "HandControlSheetShow", &TForm1::HandControlSheetShow);
    HandControlSheet->OnHide = Bound(this, "HandControlSheetHide", &TForm1::HandControlSheetHide);
    LiquidButton->OnClick = Bound(this, "LiquidButtonClick", &TForm1::LiquidButtonClick);
    TimeButton->OnClick = Bound(this, "TimeButtonClick", &TForm1::TimeButtonClick);
    PlusButton->OnClick = Bound(this, "PlusButtonClick", &TForm1::PlusButtonClick);
    MinusButton->OnClick = Bound(this, "MinusButtonClick", &TForm1::MinusButtonClick);
    StartButton->OnClick = Bound(this, "StartButtonClick", &TForm1::StartButtonClick);
    RESET_CONTROLLERButton1->OnClick = Bound(this, "RESET_CONTROLLERButton1Click", &TForm1::RESET_CONTROLLERButton1Click);
    ReadStatusButton->OnClick = Bound(this, "ReadStatusButtonClick", &TForm1::ReadStatusButtonClick);
    BadDataButton->OnClick = Bound(this, "BadDataButtonClick", &TForm1::BadDataButtonClick);
    btSetValue->OnClick = Bound(this, "btSetValueClick", &TForm1::btSetValueClick);
    copyButton1->OnClick = Bound(this, "copyButton1Click", &TForm1::copyButton1Click);
    clearButton2->OnClick = Bound(this, "clearButton2Click", &TForm1::clearButton2Click);
    Save_ini_file->OnClick = Bound(this, "Save_ini_fileClick", &TForm1::Save_ini_fileClick);

    // Binding does not start the timers. They were created disabled and tick only once they are
    // enabled.
    StateMachineTimer->OnTimer = Bound(this, "StateMachineTimerTimer", &TForm1::StateMachineTimerTimer);
    CheckStatusTimer->OnTimer = Bound(this, "CheckStatusTimerTimer", &TForm1::CheckStatusTimerTimer);

    // The Bluetooth components report without a sender; the manager or the
    // client is passed as one.
    {
        // Bound yields functions that expect the sender as first argument, and the lambdas below
        // add it. They capture the function and the sender by copy, which is essential: these
        // locals end with the block, while the components keep the lambdas and call them much
        // later.
        auto started = Bound(this, "wclBluetoothManager1DiscoveringStarted",
                             &TForm1::wclBluetoothManager1DiscoveringStarted);
        auto found = Bound(this, "wclBluetoothManager1DeviceFound", &TForm1::wclBluetoothManager1DeviceFound);
        auto completed = Bound(this, "wclBluetoothManager1DiscoveringCompleted",
                               &TForm1::wclBluetoothManager1DiscoveringCompleted);
        auto connected = Bound(this, "wclGattClient1Connect", &TForm1::wclGattClient1Connect);
        auto changed = Bound(this, "wclGattClient1CharacteristicChanged", &TForm1::wclGattClient1CharacteristicChanged);
        // Converted to TObject pointers once, because that is the sender type the handlers take.
        TObject *manager = wclBluetoothManager1;
        TObject *client = wclGattClient1;
        wclBluetoothManager1->OnDiscoveringStarted = [started, manager](TwclBluetoothRadio *radio) {
            started(manager, radio);
        };
        wclBluetoothManager1->OnDeviceFound = [found, manager](TwclBluetoothRadio *radio,
                                                               TwclBluetoothAddress address) {
            found(manager, radio, address);
        };
        wclBluetoothManager1->OnDiscoveringCompleted = [completed, manager](TwclBluetoothRadio *radio,
                                                                            std::int32_t error) {
            completed(manager, radio, error);
        };
        wclGattClient1->OnConnect = [connected, client](std::int32_t error) { connected(client, error); };
        // The characteristic's value is passed on by reference and not copied here, so a handler
        // that needs it after returning must make its own copy.
        wclGattClient1->OnCharacteristicChanged = [changed, client](std::uint16_t handle,
                                                                    const TwclGattCharacteristicValue &value) {
            changed(client, handle, value);
        };
    }
}
