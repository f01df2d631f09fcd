#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>

// One choice of a CheckList: its key and its text (its lines split at line breaks).
struct CheckChoice {
    qint64 key = 0;
    QString text;

    bool operator==(const CheckChoice&) const = default;
};

// The choices of a CheckList, each ticked or not.
class CheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setChoices(QList<CheckChoice> choices, const QList<qint64>& ticked);
    void setTicked(const QList<qint64>& ticked);
    qint64 keyAt(int row) const { return m_choices.at(row).key; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The user ticked or cleared the choice of key.
    void toggled(qint64 key, bool ticked);

private:
    // Ticks the choices whose keys are in ticked, the others not.
    void tick(const QList<qint64>& ticked);

    QList<CheckChoice> m_choices;
    QList<bool> m_ticked;
};

// A column of check boxes as one list drawn by a delegate, as tall as all its rows: the page around
// it scrolls them, and a catalogue of hundreds costs what the rows in view cost. Each row is a
// check box with its text beside it (every row with room for the same number of lines). The list
// is one Tab stop: the arrows move between the rows, Space or Enter ticks the keyboard's row (which
// the page brings into view), a click ticks the row clicked. A screen reader reads it as a list of
// check boxes named by the label whose buddy it is.
class CheckList : public QListView {
    Q_OBJECT
public:
    explicit CheckList(QWidget* parent = nullptr);

    CheckListModel* checkModel() const { return m_model; }
    // Every row has room for lines lines of its text; one by default.
    void setLines(int lines);
    int rowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void toggled(qint64 key, bool ticked);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(const QModelIndex& index);

    CheckListModel* m_model;
    int m_lines = 1;
};

namespace check_list_detail {
// Makes check lists read as above (once).
void installAccessible();
}  // namespace check_list_detail
