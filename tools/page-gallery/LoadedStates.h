#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Pages whose first screen is an empty prompt are also pictured after what a
// clerk does first: choose the filters, press Load or Generate, open a tab.
// A state is a list of steps on the page's controls by object name. A dialog
// a step opens is pictured and read too, then closed.
namespace LoadedStates {

struct Step {
    enum class Kind {
        Pick,  // a combo box: the option `text`, or the first real option when empty
        Click, // a button
        Tab,   // a tab bar or tab widget: the tab at `index`
        Type,  // a line edit: `text`
        Row,   // an item view: a click on the row at `index`
        Call,  // `call` on the page: what a clerk reaches only through the network (an update offer)
    };
    Kind kind;
    QString name;
    QString text = {};
    int index = 0;
    std::function<void(QWidget *)> call = {};
};

struct State {
    QString pageId;
    QString name; // the picture is <pageId>~<name>.png
    QList<Step> steps;
};

QList<State> states();

// Runs the steps on the page, waiting with `settle` after each; the texts
// of the steps that found no control (the state is then pictured as far as it got).
QStringList drive(QWidget *page, const QList<Step> &steps, const std::function<void()> &settle);

} // namespace LoadedStates
