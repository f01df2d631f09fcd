#pragma once

#include <QList>
#include <QListView>
#include <QString>

// One line of a statement list: a title over a subtitle, an amount at the end of the row.
struct StatementLine {
    QString title;
    QString subtitle;
    QString amount;
};

// The lines of one part of a staff statement, as tall as all of them: the page around it scrolls,
// and only the lines in sight are painted, so years of commission entries stay cheap.
class StatementList : public QListView {
    Q_OBJECT
public:
    explicit StatementList(const QList<StatementLine>& lines, QWidget* parent = nullptr);

    const QList<StatementLine>& lines() const { return m_lines; }

private:
    QList<StatementLine> m_lines;
};
