// TForm1, the main window: every control at its place with its design values,
// the module state of the program, and the event handlers.
//
// Controls are public members named as the program's design names them;
// handlers are public member functions with their design names. Member
// functions that belong to another subsystem may be defined in that
// subsystem's folder (src/link, src/recipes/window).
#pragma once

#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/edits.h"
#include "platform/forms.h"
#include "platform/grid.h"
#include "platform/listview.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "platform/bluetooth/wcl_bluetooth.h"
#include "protocol/device_records.h"
#include "protocol/engine_host.h"
#include "protocol/exchange_engine.h"
#include "protocol/protocol_state.h"
#include "recipes/recipe_drawing.h"
#include "recipes/settings_record.h"
#include "recipes/step_grid.h"
#include "recipes/thermal_simulation.h"
#include "recipes/window/recipe_charts.h"

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TForm1 : public TForm, public pultara::EngineHost {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // ------------------------------------------------------------ controls
    // Strip above the pages.
    TButton *ConnectButton;
    TImage *ConnectImage;
    TAdvTrackBar *CustomRecipe0TrackBar2; // start temperature
    TAdvTrackBar *CustomRecipe0TrackBar1; // water volume
    TButton *LanguageButton;

    TPageControl *MainPageControl;
    TTabSheet *TraditionTabSheet;
    TTabSheet *CustomTabSheet0;
    TTabSheet *CustomTabSheet1;
    TTabSheet *CustomTabSheet2;
    TTabSheet *CustomTabSheet3;
    TTabSheet *HandControlSheet;

    // Page 0.
    TPanel *TraditionalPanel;
    TSpeedButton *SaveTraditionalRecipeButton;
    TSpeedButton *ReadTraditionalRecipeButton;
    TSpeedButton *ResetTraditionalRecipeButton;
    TBevel *Bevel1;
    TSpeedButton *SpeedButton2; // run
    TSpeedButton *SpeedButton1; // stop
    TSpeedButton *SpeedButton25; // zoom in
    TSpeedButton *SpeedButton24; // zoom out
    TSpeedButton *SpeedButton20; // show all
    TChart *TraditionChart;
    TLineSeries *Tradition_Recipe_Power_Series;
    TLineSeries *Tradition_Recipe_Temperature_Series;
    TAdvStringGrid *TraditionRecipeGrid;
    TAdvTrackBar *AdvTrackBar2;
    TAdvTrackBar *AdvTrackBar3;
    TAdvTrackBar *AdvTrackBar4;
    TAdvTrackBar *AdvTrackBar6;
    TAdvTrackBar *AdvTrackBar8;
    TAdvTrackBar *AdvTrackBar10;

    // CustomPanel (shared by the four custom pages).
    TPanel *CustomPanel;
    TSpeedButton *SaveCustomRecipeButton;
    TSpeedButton *ReadCustomRecipeButton;
    TSpeedButton *ResetCustomRecipeButton;
    TBevel *Bevel2;
    TSpeedButton *SaveToFileCustomRecipeButton;
    TSpeedButton *ReadFromFileCustomRecipeButton;
    TBevel *Bevel3;
    TSpeedButton *RunRecipeButton;
    TSpeedButton *StopRecipeButton;
    TSpeedButton *PlusScaleButton;
    TSpeedButton *MinusScaleButton;
    TSpeedButton *AllScaleButton;
    TChart *CustomChart;
    TLineSeries *Recipe_1_Power_Series;
    TLineSeries *Recipe_1_Temperature_Series;
    TSpeedButton *SpeedButton18; // insert step
    TSpeedButton *SpeedButton19; // delete step
    TAdvStringGrid *CustomRecipe0Grid;
    TComboBox *OperationComboBox;
    TGroupBox *heatGroupBox;
    TLabel *Label5;
    TSpinEdit *PowerSpinEdit;
    TLabel *Label4;
    TSpinEdit *TemperatureSpinEdit;
    TLabel *Label6;
    TAdvCalculatorDropdown *TimeDropdown;
    TGroupBox *pauseGroupBox;
    TLabel *Label9;
    TAdvCalculatorDropdown *PauseTimeDropdown;
    TGroupBox *signalGroupBox;
    TLabel *Label7;
    TSpinEdit *SignalTicksSpinEdit;
    TLabel *Label8;
    TSpinEdit *SignalSeriesSpinEdit;
    TGroupBox *FoamSensorGroupBox;
    TLabel *Label20;
    TSpinEdit *FoamSensorSpinEdit;
    TLabel *Label22;
    TSpinEdit *ThresholdSpinEdit;
    TLabel *Label21;

    // Page 5, manual control.
    TPanel *Panel2;
    TLabel *Label11;
    TLabel *RecipeNameLabel;
    TImage *Image13;
    TImage *StartLEDImage;
    TSpeedButton *LiquidButton;
    TSpeedButton *TimeButton;
    TSpeedButton *PlusButton;
    TSpeedButton *MinusButton;
    TSpeedButton *StartButton;
    TGroupBox *GroupBox2;
    TLabel *Label12, *Label2;
    TLabel *Label13, *Label15;
    TLabel *Label14, *Label16;
    TLabel *Label18, *RecipeLabel;
    TLabel *Label3, *StepLabel;
    TLabel *Label10, *TargetTemperaturaLabel;
    TLabel *Label19, *CupsNumberLabel;
    TLabel *Label17, *SoftwareVersionLabel;
    TButton *RESET_CONTROLLERButton1;

    // Diagnostic controls outside the visible client area.
    TEdit *edCharVal;
    TButton *btSetValue;
    TMemo *Memo1;
    TButton *clearButton2;
    TButton *copyButton1;
    TListView *lvDevices;
    TListView *lvServices;
    TListView *lvCharacteristics;
    TListView *lvDescriptors;
    TButton *ReadStatusButton;
    TButton *BadDataButton;
    TButton *Save_ini_file;
    TLabel *Label1; // debug label
    TImage *GrayImage;
    TImage *RedImage;
    TImage *CoffeeLEDImage;
    TImage *WaterLEDImage;
    TImage *MilkLEDImage;
    TImage *TemperatureLEDImage;
    TImage *TimeLEDImage;

    // Non-visual components.
    TwclBluetoothManager *wclBluetoothManager1;
    TwclGattClient *wclGattClient1;
    TTimer *StateMachineTimer;
    TTimer *CheckStatusTimer;
    TOpenDialog *OpenDialog1;
    TSaveDialog *SaveDialog1;
    TImageList *ImageList1;

    // ------------------------------------------------------------ state
    // UI language: 1 Russian, any other value English.
    int UiLanguage = 1;
    // The appliance's two records with their modified flags.
    pultara::DeviceRecords Records;
    // The exchange engine's state: queue, buffers, frame buffer, counters,
    // IsConnected, LastExchangeFailed and SelectedRecipe.
    pultara::ProtocolState Protocol;
    pultara::ExchangeEngine Engine{Protocol, Records, *this};
    // Names the rest of the program uses for the protocol's flags.
    bool &IsConnected = Protocol.IsConnected;
    bool &LastExchangeFailed = Protocol.LastExchangeFailed;
    // Recipe number sent in every command frame: 0..3 custom, 4 traditional.
    std::uint8_t &SelectedRecipe = Protocol.SelectedRecipe;
    // The custom recipe (0..3) that the custom page shows.
    int CurrentCustomRecipe = 0;
    // Simulation inputs (WaterVolume, StartTemperature), chart cursor,
    // ChartEndTime and CremaSensorActive.
    pultara::ChartState Chart;
    std::int32_t &WaterVolume = Chart.WaterVolume;
    std::int32_t &StartTemperature = Chart.StartTemperature;
    int SelectedStep = 0;
    bool StepEditorLoading = false;
    // The chart that zoom, show-all and the step circle act on.
    TChart *CurrentChart = nullptr;

    // The GATT records of the link set-up.
    TwclGattServices FServices;
    TwclGattCharacteristics FCharacteristics;
    TwclGattDescriptors FDescriptors;
    TwclBluetoothRadio *FRadio = nullptr;
    TwclGattService FService{};
    TwclGattCharacteristic FCharacteristic{};
    int FCharacteristicFound = 0;

    // Recipe drawing and the traditional editors (created with the window,
    // see CreateRecipeParts).
    pultara::RecipeChartSet ChartSet;
    std::unique_ptr<pultara::StepRowsView> StepGridAdapter;
    std::unique_ptr<pultara::TraditionalPageView> TraditionalPageAdapter;
    std::unique_ptr<pultara::RecipeCharts> RecipeChartsPart;
    std::unique_ptr<pultara::TraditionalSettingsEditor> TraditionalEditor;

    // ------------------------------------------------------------ lifecycle
    void FormCreate(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    // Stops both timers and closes the Bluetooth side; safe to call twice.
    // Runs before the application object goes away.
    void ShutDown();

    // ------------------------------------------------------------ handlers
    void ConnectButtonClick(TObject *Sender);
    void LanguageButtonClick(TObject *Sender);
    void CustomRecipe0TrackBar1Change(TObject *Sender);
    void MainPageControlChange(TObject *Sender);
    void SaveTraditionalRecipeButtonClick(TObject *Sender);
    void ReadTraditionalRecipeButtonClick(TObject *Sender);
    void ResetTraditionalRecipeButtonClick(TObject *Sender);
    void RunRecipeButtonClick(TObject *Sender);
    void StopRecipeButtonClick(TObject *Sender);
    void PlusScaleButtonClick(TObject *Sender);
    void MinusScaleButtonClick(TObject *Sender);
    void AllScaleButtonClick(TObject *Sender);
    void TraditionRecipeGridSelectCell(TObject *Sender, int ACol, int ARow, bool &CanSelect);
    void TraditionRecipeGridCanEditCell(TObject *Sender, int ARow, int ACol, bool &CanEdit);
    void TraditionRecipeGridCellsChanged(TObject *Sender, const QRect &R);
    void TraditionRecipeGridGetEditorType(TObject *Sender, int ACol, int ARow, TEditorType &AEditor);
    void TraditionRecipeGridDragScroll(TObject *Sender, int ATopRow, int ALeftCol, TDragScrollDirection Direction,
                                       bool &CanScroll);
    void AdvTrackBar0Change(TObject *Sender);
    void SaveCustomRecipeButtonClick(TObject *Sender);
    void ReadCustomRecipeButtonClick(TObject *Sender);
    void ResetCustomRecipeButtonClick(TObject *Sender);
    void SaveToFileCustomRecipeButtonClick(TObject *Sender);
    void ReadFromFileCustomRecipeButtonClick(TObject *Sender);
    // Names the shown custom recipe and its tab after a recipe file's name.
    void RenameRecipeFromFile(const QString &path);
    void CustomChartClickSeries(TChart *Sender, TLineSeries *Series, int ValueIndex, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y);
    void CustomRecipe0GridClickCell(TObject *Sender, int ARow, int ACol);
    void CustomRecipe0GridSelectCell(TObject *Sender, int ACol, int ARow, bool &CanSelect);
    void InsertStepButtonClick(TObject *Sender);
    void DeleteStepButtonClick(TObject *Sender);
    void ApplyInputValues(TObject *Sender);
    void CheckInputValues(TObject *Sender);
    void HandControlSheetShow(TObject *Sender);
    void HandControlSheetHide(TObject *Sender);
    void LiquidButtonClick(TObject *Sender);
    void TimeButtonClick(TObject *Sender);
    void PlusButtonClick(TObject *Sender);
    void MinusButtonClick(TObject *Sender);
    void StartButtonClick(TObject *Sender);
    void RESET_CONTROLLERButton1Click(TObject *Sender);
    void ReadStatusButtonClick(TObject *Sender);
    void BadDataButtonClick(TObject *Sender);
    void btSetValueClick(TObject *Sender);
    void copyButton1Click(TObject *Sender);
    void clearButton2Click(TObject *Sender);
    void Save_ini_fileClick(TObject *Sender);
    void StateMachineTimerTimer(TObject *Sender);
    void CheckStatusTimerTimer(TObject *Sender);
    void wclBluetoothManager1DiscoveringStarted(TObject *Sender, TwclBluetoothRadio *Radio);
    void wclBluetoothManager1DeviceFound(TObject *Sender, TwclBluetoothRadio *Radio, TwclBluetoothAddress Address);
    void wclBluetoothManager1DiscoveringCompleted(TObject *Sender, TwclBluetoothRadio *Radio, std::int32_t Error);
    void wclGattClient1Connect(TObject *Sender, std::int32_t Error);
    void wclGattClient1CharacteristicChanged(TObject *Sender, std::uint16_t Handle,
                                             const TwclGattCharacteristicValue &Value);

    // ------------------------------------------------------------ operations of other subsystems
    void ApplyLanguage(int language);
    void LoadDefaultCustomRecipes();
    void SetConnectionState(bool connected) override;
    void ShowStatus(bool fromAnswer) override;
    void ShowSettingsOnTrackBars() override;
    void ShowSettingsInGrid() override;
    void DrawTraditionalChart() override;
    void DrawCustomRecipeChart() override;
    void ShowCustomRecipes() override;
    // The step grid and the step editor of the custom pages.
    void RenderStepRow(int row);
    void StoreGridToRecipe();
    void SetCustomTabCaptions();
    void LoadStepEditor();
    void StoreStepEditor();
    // The name of custom recipe `index` (0..3) as shown in the tab captions.
    QString CustomRecipeNameText(int index) const;
    // Closes the Bluetooth manager and with it every GATT link.
    void CloseBluetoothSide();
    // The first available radio, or nullptr after reporting the failure.
    TwclBluetoothRadio *GetBluetoothRadio();

    // ------------------------------------------------------------ EngineHost
    void SetDebugLabel(const std::u16string &text) override;
    void SetConnectionLamp(bool lit) override;
    std::size_t LogLength() const override;
    void ClearLog() override;
    void AppendToLog(const std::u16string &text) override;
    void PlaceProgressWindow() override;
    bool IsProgressWindowVisible() const override;
    void ShowProgressWindow(pultara::ProgressText text) override;
    void CloseProgressWindow() override;
    void ShowMessageBox(const std::u16string &text, pultara::MessageType type) override;
    int MainPageIndex() const override;
    void PressReadTraditionalRecipeButton() override;
    void PressReadCustomRecipeButton() override;
    void PressAllScaleButton() override;
    void CloseBluetoothManager() override;
    std::int32_t WriteCharacteristic(const std::uint8_t *data, std::size_t length) override;
    void Sleep(int milliseconds) override;
    void SetEngineTimerEnabled(bool enabled) override;
    int CurrentLanguage() const override;

private:
    // Creates the recipe drawing and traditional-editor parts over the
    // controls (called once the controls exist).
    void CreateRecipeParts();
    void BuildStrip();
    void BuildTraditionalPage();
    void BuildCustomPanel();
    void BuildHandControlPage();
    void BuildDiagnostics();
    void BuildNonVisual();
    void SetFocusOrder();
    void BindEvents();

    std::unique_ptr<TOpenDialog> openDialog_;
    std::unique_ptr<TSaveDialog> saveDialog_;
    std::unique_ptr<TImageList> imageList_;
    bool shutDown_ = false;
    // Texts of the engine's message boxes that are queued or open: the same
    // text is not stacked on top of a box that still shows it.
    QSet<QString> openEngineBoxes_;
};

// The main window (set before its construction).
extern TForm1 *Form1;

// The five step-kind names, in the step editor's item order; created empty
// before main() runs and filled by the language texts.
extern QStringList OperationNames;

namespace pultara::app {

// Test hook: called with a handler's name each time an event reaches one of
// TForm1's bound handlers. An empty function removes it.
using HandlerObserver = std::function<void(const char *handler)>;
void SetHandlerObserver(HandlerObserver observer);

} // namespace pultara::app
