#pragma once
// Where the template editor keeps its templates in the database: the content row
// of a template in one of the five content tables, and the catalogue row with its
// title (new ids as the catalogue gives them). Both rows of a save are written in one transaction, so a failure leaves
// neither changed. No widget code.
#include <QByteArray>
#include <QString>
#include <optional>

inline const QString TitleSaveFailedText = QStringLiteral("报表模板标题保存过程发生错误");
inline const QString ContentSaveFailedText = QStringLiteral("报表模板保存过程发生错误");
inline const QString CatalogueFullText = QStringLiteral("不能超过10个报表");

// The stream of the template's content row; nothing when there is none (or the
// table is not one of the five). Failures raise.
std::optional<QByteArray> ReadTemplateContent(const QString& connection, const QString& table, const QString& id);

// The catalogue title (PRINT_NAME) of id; empty when it has no catalogue row.
// Failures raise.
QString ReadTemplateTitle(const QString& connection, const QString& id);

// Rewrites (or adds) the content row of id; the catalogue row is not touched.
// False when it could not be stored.
bool WriteTemplateContent(const QString& connection, const QString& table, const QString& id,
                          const QByteArray& stream);

struct TCatalogueSaveRequest {
    QString Table; // content table
    QString Index; // PRINT_INDEX of a new row
    QString Type;  // PRINT_TYPE of a new row
    QString Title;
    QString Id; // the catalogue row saved before from this window, empty for a new one
    QByteArray Stream;
};
struct TCatalogueSaveResult {
    QString Id;      // PRINT_ID of the saved row
    QString Message; // empty when saved
    bool Ok() const { return Message.isEmpty(); }
};
// Saves the title and the content together. A new row gets a fresh id (the
// workstation number and the server time) while the index has room; a known id
// has its row renamed. A title that another template of the index has is refused
// with TitleSaveFailedText, a content failure with ContentSaveFailedText.
TCatalogueSaveResult SaveTemplateToCatalogue(const QString& connection, const TCatalogueSaveRequest& request);
