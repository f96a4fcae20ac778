/*
 * Runs the base range dialog in its exam-days mode under its own title; pick() wraps it in one
 * modal call.
 */
#include "component/ExamNepaliDateRangePicker.h"

ExamNepaliDateRangePicker::ExamNepaliDateRangePicker(std::optional<NepaliDateTime> start,
                                                     std::optional<NepaliDateTime> end, QWidget *parent)
    : NepaliDateRangePicker(Mode::ExamDays, std::move(start), std::move(end), parent)
{
    setObjectName(QStringLiteral("examNepaliDateRangePicker"));
    setWindowTitle(QStringLiteral("Select Exam Dates"));
}

std::optional<GregorianDateRange> ExamNepaliDateRangePicker::pick(QWidget *parent, std::optional<NepaliDateTime> start,
                                                                  std::optional<NepaliDateTime> end)
{
    ExamNepaliDateRangePicker dialog(std::move(start), std::move(end), parent);
    // exec() blocks until the dialog closes; any result but Accepted gives nullopt, and the dates
    // in the dialog are dropped.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.range();
}
