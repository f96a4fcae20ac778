#pragma once

#include "component/NepaliDateRangePicker.h"

// The range dialog for examination dates: future days allowed, months limited
// to BS 2070 up to ten years after the current one, and a year drop-down in
// the month bar. UI thread only.
class ExamNepaliDateRangePicker : public NepaliDateRangePicker {
    Q_OBJECT
public:
    static constexpr int kFirstYear = 2070;
    static constexpr int kYearsAhead = 10;

    explicit ExamNepaliDateRangePicker(std::optional<NepaliDateTime> start = std::nullopt,
                                       std::optional<NepaliDateTime> end = std::nullopt, QWidget *parent = nullptr);

    static std::optional<GregorianDateRange> pick(QWidget *parent, std::optional<NepaliDateTime> start = std::nullopt,
                                                  std::optional<NepaliDateTime> end = std::nullopt);
};
