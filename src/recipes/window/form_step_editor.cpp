// The step editor below the step grid: a step selected in the grid is shown
// in the kind selector and its group box; every change is checked, written
// into the recipe record at once, shown in its row and on the chart, and
// marks the custom recipes as modified. Insert and delete change the rows
// and store them back.
//
// The editor only ever touches steps that the grid shows: a selected step
// with no row (after the last row was deleted, or a shorter recipe shown
// since) or beyond the record's 28 slots is neither loaded nor stored, so the
// record always ends with its end step right after the rows.
#include "app/BV_pu_main.h"

#include "app/popups.h"
#include "recipes/recipe_records.h"
#include "recipes/step_editor.h"
#include "recipes/step_grid.h"

#include <algorithm>
#include <cstdint>

namespace {

// Reads a spin edit and writes the replacement only when the rule changes it.
void CheckSpin(TSpinEdit *edit, int (*rule)(int))
{
    const int value = edit->Value();
    const int checked = rule(value);
    if (checked != value)
        edit->SetValue(checked);
}

void CheckDurationDropdown(TAdvCalculatorDropdown *dropdown)
{
    const double value = dropdown->Value();
    const double checked = pultara::CheckDuration(value);
    if (checked != value)
        dropdown->SetValue(checked);
}

// True when a grid row and a record slot stand at SelectedStep.
bool StepHasRow(const TForm1 &form)
{
    return form.SelectedStep >= 0 && form.SelectedStep < form.CustomRecipe0Grid->RowCount()
           && form.SelectedStep < pultara::RecipeStepSlots;
}

} // namespace

void TForm1::LoadStepEditor()
{
    StepEditorLoading = true;
    try {
        const auto step = StepHasRow(*this)
                              ? pultara::GetRecipeStep(Records.RecipeBlock, CurrentCustomRecipe, SelectedStep)
                              : pultara::RecipeStep{pultara::CodeEnd, 0, 0};
        if (const auto kind = pultara::KindOfStep(step)) {
            TGroupBox *shown = nullptr;
            switch (*kind) {
            case pultara::StepKind::Heating:
                PowerSpinEdit->SetValue(step.StepParam);
                TemperatureSpinEdit->SetValue(step.StepCode);
                TimeDropdown->SetValue(step.StepValue / 64.0);
                shown = heatGroupBox;
                break;
            case pultara::StepKind::Signal:
                SignalSeriesSpinEdit->SetValue(step.StepParam);
                SignalTicksSpinEdit->SetValue(static_cast<std::int32_t>(step.StepValue));
                shown = signalGroupBox;
                break;
            case pultara::StepKind::Pause:
                PauseTimeDropdown->SetValue(step.StepValue >> 6);
                shown = pauseGroupBox;
                break;
            case pultara::StepKind::CremaOn:
                FoamSensorSpinEdit->SetValue(static_cast<std::int32_t>(step.StepValue));
                ThresholdSpinEdit->SetValue(step.StepParam);
                shown = FoamSensorGroupBox;
                break;
            case pultara::StepKind::CremaOff:
                break;
            }
            OperationComboBox->SetItemIndex(static_cast<int>(*kind));
            for (TGroupBox *box : {heatGroupBox, pauseGroupBox, signalGroupBox, FoamSensorGroupBox})
                box->setVisible(box == shown);
        }
    } catch (...) {
        StepEditorLoading = false;
        throw;
    }
    StepEditorLoading = false;
}

void TForm1::StoreStepEditor()
{
    const int item = OperationComboBox->ItemIndex();
    if (StepEditorLoading || item < 0 || item > static_cast<int>(pultara::StepKind::CremaOff) || !StepHasRow(*this))
        return;
    const auto kind = static_cast<pultara::StepKind>(item);
    // Only the controls of the chosen kind are read.
    pultara::StepEditorValues values;
    switch (kind) {
    case pultara::StepKind::Heating:
        values.Temperature = TemperatureSpinEdit->Value();
        values.Power = PowerSpinEdit->Value();
        values.Time = TimeDropdown->Value();
        break;
    case pultara::StepKind::Pause:
        values.PauseTime = PauseTimeDropdown->Value();
        break;
    case pultara::StepKind::Signal:
        values.SignalSeries = SignalSeriesSpinEdit->Value();
        values.SignalTicks = SignalTicksSpinEdit->Value();
        break;
    case pultara::StepKind::CremaOn:
        values.Threshold = ThresholdSpinEdit->Value();
        values.FoamSensor = FoamSensorSpinEdit->Value();
        break;
    case pultara::StepKind::CremaOff:
        break;
    }
    pultara::SetRecipeStep(Records.RecipeBlock, CurrentCustomRecipe, SelectedStep,
                           pultara::StepFromEditor(kind, values));
}

void TForm1::CheckInputValues(TObject *)
{
    CheckSpin(PowerSpinEdit, pultara::CheckPower);
    CheckSpin(TemperatureSpinEdit, pultara::CheckTemperature);
    CheckDurationDropdown(TimeDropdown);
    CheckDurationDropdown(PauseTimeDropdown);
    CheckSpin(ThresholdSpinEdit, pultara::CheckCount);
    CheckSpin(SignalSeriesSpinEdit, pultara::CheckCount);
    CheckSpin(SignalTicksSpinEdit, pultara::CheckCount);
    if (pultara::BreaksZeroRule(TemperatureSpinEdit->Value(), TimeDropdown->Value())) {
        pultara::app::ShowMessageBox(QStringLiteral("Температура и время не могут одновременно равняться нулю"),
                                     QStringLiteral("Temperature and time cannot be zero at the same time"), mtError);
        TimeDropdown->SetValue(pultara::ZeroRuleSeconds);
        TemperatureSpinEdit->SetValue(pultara::ZeroRuleTemperature);
    }
}

void TForm1::ApplyInputValues(TObject *Sender)
{
    const int row = SelectedStep;
    CheckInputValues(Sender);
    if (!StepEditorLoading) {
        StoreStepEditor();
        if (StepHasRow(*this))
            RenderStepRow(SelectedStep);
        DrawCustomRecipeChart();
    }
    CustomRecipe0Grid->SelectRows(row, 1);
    LoadStepEditor();
    Records.CustomModified = true;
}

void TForm1::CustomRecipe0GridSelectCell(TObject *, int, int ARow, bool &)
{
    SelectedStep = ARow;
    LoadStepEditor();
}

void TForm1::InsertStepButtonClick(TObject *)
{
    const int remembered = SelectedStep;
    if (CustomRecipe0Grid->RowCount() >= pultara::MaxEditorSteps) {
        const QString limit = QString::number(pultara::MaxEditorSteps);
        pultara::app::ShowMessageBox(QStringLiteral("Количество шагов рецепта может быть не более ") + limit,
                                     QStringLiteral("The number of steps in the recipe can be no more than ") + limit,
                                     mtError);
        return;
    }
    // A selected step without a row puts the new step after the last row.
    const int row = std::clamp(SelectedStep, 0, CustomRecipe0Grid->RowCount());
    StepGridAdapter->InsertRow(row);
    CustomRecipe0Grid->SetInts(pultara::StepGridCodeColumn, row, pultara::InsertedStep.StepCode);
    CustomRecipe0Grid->SetInts(pultara::StepGridParamColumn, row, pultara::InsertedStep.StepParam);
    CustomRecipe0Grid->SetInts(pultara::StepGridValueColumn, row, static_cast<int>(pultara::InsertedStep.StepValue));
    StoreGridToRecipe();
    RenderStepRow(row);
    pultara::NumberStepRows(*StepGridAdapter);
    DrawCustomRecipeChart();
    SelectedStep = remembered;
    LoadStepEditor();
    Records.CustomModified = true;
}

void TForm1::DeleteStepButtonClick(TObject *)
{
    const int remembered = SelectedStep;
    // Only a row that stands at the selected step is removed: a press after
    // the last row was deleted removes nothing more.
    if (SelectedStep >= 0 && SelectedStep < CustomRecipe0Grid->RowCount())
        StepGridAdapter->RemoveRow(SelectedStep);
    StoreGridToRecipe();
    pultara::NumberStepRows(*StepGridAdapter);
    DrawCustomRecipeChart();
    SelectedStep = remembered;
    LoadStepEditor();
    Records.CustomModified = true;
}
