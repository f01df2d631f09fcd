#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <optional>

#include "core/row.h"
#include "ui/dialogs.h"

class CardRows;
class QLineEdit;

// A new package's title, price and validity in days. Amounts may be typed in Persian digits with
// separators; an unreadable or negative price or validity keeps the dialog open with its reason,
// never stored as 0 or 30 days. A blank title closes the dialog with nothing saved; otherwise the
// package is written before the dialog closes and newPackageId() names it.
class NewPackageDialog : public FormDialog {
    Q_OBJECT
public:
    explicit NewPackageDialog(QWidget* parent);

    static QString unreadablePriceSentence();
    static QString negativePriceSentence();
    static QString badValiditySentence();

    // The trimmed title (empty when the dialog saved nothing).
    QString packageTitle() const;
    std::optional<qint64> newPackageId() const { return m_newId; }

private:
    QCoro::Task<bool> submit();

    QLineEdit* m_title;
    QLineEdit* m_price;
    QLineEdit* m_validity;
    std::optional<qint64> m_newId;
};

// The number of each active service in one package, one field per service (0 = not in it). Saving
// writes every service in turn; a failed write stops there and stays in the dialog with its reason.
class PackageContentsDialog : public FormDialog {
    Q_OBJECT
public:
    // services: the package's rows (columns: see PackageServiceColumn).
    PackageContentsDialog(qint64 packageId, const QString& packageTitle, const Rows& services,
                          QWidget* parent);

    static QString badQuantitySentence();

private:
    QCoro::Task<bool> submit();
    // The row of service index, with its quantity field.
    QWidget* serviceRow(int index);
    // The quantity of service index as typed, else as stored.
    QString quantityText(int index) const;

    qint64 m_packageId;
    Rows m_services;
    QList<QString> m_typed;  // by service; null until typed into
    CardRows* m_rows;
};
