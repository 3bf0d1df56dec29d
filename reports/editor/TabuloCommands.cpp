// The template editor's commands: opening, saving, closing, the table and cell
// commands, the tags, pictures, preview, printing and zoom.
#include "ReportControl.h"
#include "ReportPrintUnit.h"
#include "ReportQueryDataUnit.h"
#include "TabuloStoreUnit.h"
#include "TabuloUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include <QBuffer>
#include <QComboBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

namespace {
const QString NoTemplateCaption = QStringLiteral("[无报表]");
const QString ChoiceCaption = QStringLiteral("操作选择窗口");
const QString NotFoundText = QStringLiteral("数据库里没有找到报表模版文件");
const QString PickCellText = QStringLiteral("请选择单元格!!!");
const QString PickCellFirstText = QStringLiteral("请先选择单元格!!!");

// Writes the control's template into a memory buffer and hands back the bytes. Both database saves
// and the run time load take their data from here, so each works on the control as it stands at
// that moment, with edits not yet saved included.
QByteArray controlStream(TReportControl& control)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    control.SaveToStream(buffer, 0);
    return buffer.data();
}
} // namespace

void TTabuloForm::setCaption(const QString& text) { setWindowTitle(text); }

// A template of the catalogue is named by its title, so the caption says which one is open.
void TTabuloForm::showTemplateTitle() { setCaption(TemplateTitle.isEmpty() ? NoTemplateCaption : TemplateTitle); }

// Warns and returns false when no cell was selected last. Callers fetch the cell pointer before
// this check and may use it only after a true result, since until then it can be null.
bool TTabuloForm::needCell(const QString& text)
{
    if (ReportControl1->LastSelectedCell())
        return true;
    ShowWarningCaptionFor(this, WarningCaption, text);
    return false;
}

// Forgets the id that the last catalogue save returned. Opening, creating or closing a template
// calls this so that the next saveToDatabase does not send the id of the template that was there
// before.
void TTabuloForm::resetTemplateRecord() { SavedCatalogueId.clear(); }

// ---- Opening ----

bool TTabuloForm::readStoredTemplate(const QString& id)
{
    // A database error and a missing record end the same way: the optional is empty, the user gets
    // one warning and the control has not been touched.
    std::optional<QByteArray> stream;
    try {
        stream = ReadTemplateContent(Setup.DatabaseName, Setup.TemplateTable, id);
    } catch (const EDatabaseError&) {
        stream.reset();
    }
    if (!stream) {
        ShowWarningFor(this, NotFoundText);
        return false;
    }
    // The buffer reads the bytes in place, so the stream has to outlive it.
    QBuffer buffer(&*stream);
    buffer.open(QIODevice::ReadOnly);
    if (!ReportControl1->LoadFromStream(buffer, 0))
        return false;
    ReportControl1->MeasureCells();
    return true;
}

// Opens the template that Setup.PrintID names. The content decides success: if it cannot be read,
// the method returns before any field of the window changes.
void TTabuloForm::LoadCurrentTemplate()
{
    if (!readStoredTemplate(Setup.PrintID))
        return;
    // The title is a second query whose failure is tolerated. The template stays open and the
    // caption falls back to the text for no template.
    try {
        TemplateTitle = ReadTemplateTitle(Setup.DatabaseName, Setup.PrintID);
    } catch (const EDatabaseError&) {
        TemplateTitle.clear();
    }
    showTemplateTitle();
    resetTemplateRecord();
    ZoomPercent = 100;
    ShowZoom();
    FromDatabase = true;
    TemplateOpen = true;
    Saved = true;
}

bool TTabuloForm::OpenTemplateFile(const QString& name)
{
    // The temporary QFile only tests that the file can be opened. It closes again at the end of
    // the statement, before the control loads the file by name.
    if (!QFile(name).open(QIODevice::ReadOnly)) {
        ShowWarningFor(this, QStringLiteral("打开报表错误"));
        return false;
    }
    if (!ReportControl1->LoadFromFile(name))
        return false; // the control said why; the window stays as it was
    // Cells are measured only after a successful load, as in readStoredTemplate; the fields below
    // then describe the new file.
    ReportControl1->MeasureCells();
    TemplateOpen = true;
    FileName = name;
    Saved = true;
    setCaption(name);
    return true;
}

void TTabuloForm::UpdateOldies()
{
    ZoomPercent = 100;
    ShowZoom();
}

// Answer 1 opens from the database, 2 from a file, and another answer does nothing. On both paths
// the window's fields change only after the load succeeded, so a cancelled or failed choice leaves
// them as they were.
void TTabuloForm::FileOpenClick()
{
    const int choice = Prompts.ChooseOneOfTwo(QStringLiteral("打开保存在数据库里的报表模板"),
                                              QStringLiteral("打开保存在其它地方的报表模板"), ChoiceCaption);
    if (choice == 1) {
        if (Setup.TemplateTable.isEmpty()) {
            ShowWarningFor(this, QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
            return;
        }
        QString id, title;
        if (!Prompts.ChooseStored || !Prompts.ChooseStored(id, title))
            return;
        if (!readStoredTemplate(id))
            return;
        // Taken over only now because SaveTemplate writes to this id. Set before the read, a
        // failed open would direct the next save of the old template to the record that was just
        // picked.
        Setup.PrintID = id;
        TemplateTitle = title;
        showTemplateTitle();
        resetTemplateRecord();
        ZoomPercent = 100;
        ShowZoom();
        FromDatabase = true;
        TemplateOpen = true;
        // The template now belongs to a database record, so the file name of an earlier one must
        // not be offered or written to later.
        FileName.clear();
        Saved = true;
    } else if (choice == 2) {
        const QString name = Prompts.AskOpenFile ? Prompts.AskOpenFile() : QString();
        if (name.isEmpty())
            return;
        if (!OpenTemplateFile(name))
            return;
        // The caption keeps the full name that OpenTemplateFile set, while the title, used for the
        // printed report, drops the folder and the last suffix: "a.b.x" gives "a.b".
        TemplateTitle = QFileInfo(name).completeBaseName();
        UpdateOldies();
        // Sends a later SaveTemplate to FileName instead of to a database record.
        FromDatabase = false;
        resetTemplateRecord();
    }
}

void TTabuloForm::NewTableClick()
{
    int columns = 0, rows = 0;
    if (Prompts.AskNewTable && Prompts.AskNewTable(columns, rows)) {
        // Must be read before NewTable, because afterwards the line count no longer tells whether
        // the control was empty. Only a table put into an empty control counts as a new template;
        // otherwise the names in use are kept.
        const bool empty = ReportControl1->LineCount() == 0;
        ReportControl1->NewTable(columns, rows);
        if (empty && ReportControl1->LineCount() > 0) {
            // A new template: nothing of the one before is saved into.
            resetTemplateRecord();
            FileName.clear();
            TemplateTitle.clear();
        }
    }
    TemplateOpen = true;
    FromDatabase = false;
}

// ---- Saving ----

bool TTabuloForm::saveToDatabase()
{
    // Saves under a title the user gives, through the catalogue. Nothing in the window changes
    // until the result is good, so a cancelled title or a failed save leaves the ids, the title
    // and Saved as they were.
    QString title;
    if (!Prompts.AskTitle || !Prompts.AskTitle(title)) {
        ShowWarningFor(this, QStringLiteral("报表模板没有保存到数据库里"));
        return false;
    }
    TCatalogueSaveRequest request;
    request.Table = Setup.TemplateTable;
    request.Index = Setup.PrintIndex;
    request.Type = Setup.PrintType;
    request.Title = title;
    // Holds the id of the last successful catalogue save of this template, so saving again passes
    // the same id on. It is cleared whenever another template is opened.
    request.Id = SavedCatalogueId;
    request.Stream = controlStream(*ReportControl1);
    const TCatalogueSaveResult result = SaveTemplateToCatalogue(Setup.DatabaseName, request);
    if (!result.Ok()) {
        ShowWarningFor(this, result.Message);
        return false;
    }
    // Both ids take the result: this one for the next catalogue save, PrintID for SaveTemplate,
    // which writes the content straight to that record.
    SavedCatalogueId = result.Id;
    Setup.PrintID = result.Id;
    TemplateTitle = title;
    showTemplateTitle();
    Saved = true;
    FromDatabase = true;
    return true;
}

void TTabuloForm::FileSaveClick()
{
    const int choice = Prompts.ChooseOneOfTwo(QStringLiteral("将报表模板保存到数据库里"),
                                              QStringLiteral("将报表模板保存到其它地方"), ChoiceCaption);
    if (choice == 1) {
        saveToDatabase();
    } else if (choice == 2) {
        // Suggests the name of the open file. Without a prompt the name is empty, which counts as
        // a cancel.
        const QString name = Prompts.AskSaveFile ? Prompts.AskSaveFile(TemplateOpen ? FileName : QString()) : QString();
        if (name.isEmpty())
            return;
        if (!ReportControl1->SaveToFile(name)) {
            ShowWarningFor(this, QStringLiteral("报表模板保存过程发生错误"));
            return;
        }
        Saved = true;
        // Loads the file just written, which makes its name the current FileName and the caption.
        // UpdateOldies then puts the zoom back to 100.
        OpenTemplateFile(name);
        UpdateOldies();
    }
}

// Saves to where the template came from: a file back to FileName, a template without a file name
// through FileSaveClick, a database template to the record in Setup.PrintID. The result tells
// closeEvent whether the window may go, so it is false after a failed write, and true when no
// template is open and there is nothing to write.
bool TTabuloForm::SaveTemplate()
{
    if (!FromDatabase) {
        if (TemplateOpen && !FileName.isEmpty()) {
            if (!ReportControl1->SaveToFile(FileName)) {
                ShowWarningFor(this, QStringLiteral("报表模板保存过程发生错误"));
                return false;
            }
            Saved = true;
        } else if (TemplateOpen) {
            // Saved only when the user did save it somewhere.
            FileSaveClick();
            return Saved;
        }
        return true;
    }
    // The record id and the table are both checked before the write, each with its own warning, as
    // the write needs the two of them.
    if (Setup.PrintID.isEmpty()) {
        ShowWarningFor(this, QStringLiteral("没有报表模板记录编号,报表模板不能保存"));
        return false;
    }
    if (Setup.TemplateTable.isEmpty()) {
        ShowWarningFor(this, QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
        return false;
    }
    if (!WriteTemplateContent(Setup.DatabaseName, Setup.TemplateTable, Setup.PrintID, controlStream(*ReportControl1))) {
        ShowWarningFor(this, QStringLiteral("报表模板保存过程发生错误"));
        return false;
    }
    Saved = true;
    return true;
}

void TTabuloForm::N29Click() { SaveTemplate(); }

// ---- Closing ----

void TTabuloForm::FileCloseClick()
{
    // A prompt that is not set counts as a refusal, so the template stays.
    if (!Prompts.AskCloseTemplate || !Prompts.AskCloseTemplate())
        return;
    TemplateOpen = true;
    FileName.clear();
    // The selection and the cell editor are let go before the content is reset. The page size is
    // reset before FitZoom at the end, which computes the zoom from it.
    ReportControl1->SetLastSelectedCell(nullptr);
    ReportControl1->FreeEdit();
    ReportControl1->ResetContent();
    ReportControl1->SavedPageWidth = 0;
    ReportControl1->ResetPageSize();
    setCaption(NoTemplateCaption);
    FromDatabase = false;
    resetTemplateRecord();
    TemplateTitle.clear();
    // Nothing is left to save.
    Saved = true;
    FitZoom();
}

void TTabuloForm::FileExitClick() { close(); }

// With unsaved changes the user decides: Cancel keeps the window open, Yes closes it only if
// SaveTemplate succeeds, and the remaining answer closes without saving. A prompt that is not set
// counts as Cancel, so changes are not dropped unasked.
void TTabuloForm::closeEvent(QCloseEvent* event)
{
    ReportControl1->FreeEdit();
    if (!Saved) {
        const TSaveAnswer answer = Prompts.AskSaveOnClose ? Prompts.AskSaveOnClose() : TSaveAnswer::Cancel;
        if (answer == TSaveAnswer::Cancel || (answer == TSaveAnswer::Yes && !SaveTemplate())) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

// ---- Table commands ----

void TTabuloForm::InsertLineClick()
{
    ReportControl1->InsertLine();
    changed();
}

void TTabuloForm::AddLineClick()
{
    // Without a selected cell the command ends here, so changed() is not called for an edit that
    // did not happen.
    if (!ReportControl1->LastSelectedCell())
        return;
    ReportControl1->AddLine();
    changed();
}

void TTabuloForm::DeleteLineClick()
{
    ReportControl1->DeleteLine();
    changed();
}

void TTabuloForm::InsertCellClick()
{
    ReportControl1->InsertCell();
    changed();
}

void TTabuloForm::AddCellClick()
{
    ReportControl1->AddCell();
    changed();
}

void TTabuloForm::DeleteCellClick()
{
    ReportControl1->DeleteCell();
    changed();
}

void TTabuloForm::CombineCellsClick()
{
    ReportControl1->CombineCells();
    changed();
}

void TTabuloForm::SplitCellClick()
{
    ReportControl1->SplitCell();
    // After the split the toolbar's font is applied to the selection, provided a last selected
    // cell still exists.
    fontboxChange();
    changed();
}

void TTabuloForm::VSplitCellClick()
{
    if (!ReportControl1->LastSelectedCell())
        return;
    // The count offered at first; the prompt may replace it, and the split runs only after it was
    // confirmed.
    int count = 2;
    if (Prompts.AskVSplit && Prompts.AskVSplit(count)) {
        ReportControl1->VSplitCell(count);
        changed();
    }
}

void TTabuloForm::CellBorderLineClick()
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    if (!needCell(PickCellText))
        return;
    // The dialog starts from the lines of the last selected cell. On confirmation all eight values
    // go to the control in one call, including those the user left alone.
    TBorderChoice b;
    b.Left = cell->LeftLine();
    b.Top = cell->TopLine();
    b.Right = cell->RightLine();
    b.Bottom = cell->BottomLine();
    b.LeftWidth = cell->LeftLineWidth();
    b.TopWidth = cell->TopLineWidth();
    b.RightWidth = cell->RightLineWidth();
    b.BottomWidth = cell->BottomLineWidth();
    if (Prompts.AskBorders && Prompts.AskBorders(b))
        ReportControl1->SetCellLines(b.Left, b.Top, b.Right, b.Bottom, b.LeftWidth, b.TopWidth, b.RightWidth,
                                     b.BottomWidth);
    changed();
}

void TTabuloForm::CellDiagonalLineClick()
{
    if (!ReportControl1->LastSelectedCell())
        return;
    int bits = 0;
    if (Prompts.AskDiagonal && Prompts.AskDiagonal(bits)) {
        ReportControl1->SetCellDiagonal(bits);
        changed();
    }
}

void TTabuloForm::CellFontClick()
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    if (!needCell(PickCellText))
        return;
    // The font shown comes from the selection, but the colour from the last selected cell alone.
    TLogFont font = ReportControl1->SelectionFont();
    TColorRef color = cell->TextColor();
    if (Prompts.AskFont && Prompts.AskFont(font, color)) {
        ReportControl1->SetCellFont(font);
        ReportControl1->SetTextColor(color);
        changed();
    }
}

void TTabuloForm::CellColorClick()
{
    if (!needCell(PickCellText))
        return;
    // The prompt always starts from black on white, not from the colours of the cell.
    TColorRef text = ClBlack, back = ClWhite;
    if (Prompts.AskColors && Prompts.AskColors(text, back)) {
        ReportControl1->SetCellColor(text, back);
        changed();
    }
}

// Builds a font from the toolbar's state. A size that is not a positive whole number becomes 9.
// The height is negative, which in a Windows font means character height rather than cell height:
// 9 points give 9 * 96 / 72 = 12, so -12, and 10 points give 13.33, rounded to -13.
TLogFont TTabuloForm::ToolbarFont() const
{
    TLogFont font;
    font.SetFace(fontbox->currentText());
    bool ok = false;
    int size = fontsize->currentText().trimmed().toInt(&ok);
    if (!ok || size <= 0)
        size = 9;
    // Points at the page's 96 dots per inch.
    font.Height = -int(std::lround(size * 96.0 / 72.0));
    // 700 and 400 are the Windows weights for bold and normal.
    font.Weight = bold->isChecked() ? 700 : 400;
    font.Italic = italic->isChecked() ? 1 : 0;
    font.Underline = underline->isChecked() ? 1 : 0;
    return font;
}

// Applies the whole toolbar font, not just the part that changed. Splitting a cell and putting in
// a tag also call it, so those cells take the toolbar's font.
void TTabuloForm::fontboxChange()
{
    if (!ReportControl1->LastSelectedCell())
        return;
    ReportControl1->SetCellFont(ToolbarFont());
    changed();
}

void TTabuloForm::left1Click()
{
    // Both directions are read on each click, so changing one passes the other on as its buttons
    // show it. 3 is sent when no button of a direction is down; center1 with bottom1 gives 1 and
    // 2.
    const int horizontal = right1->isChecked() ? 2 : center1->isChecked() ? 1 : left1->isChecked() ? 0 : 3;
    const int vertical = bottom1->isChecked() ? 2 : medium1->isChecked() ? 1 : top1->isChecked() ? 0 : 3;
    ReportControl1->SetCellAlign(horizontal, vertical);
    changed();
}

void TTabuloForm::CellDispFormtChange(int index)
{
    // A combo box reports index -1 when it has no current item, and that must not reach itemText.
    if (!ReportControl1->LastSelectedCell() || index < 0)
        return;
    ReportControl1->SetCellDispFormat(CellDispFormt->itemText(index));
    changed();
}

void TTabuloForm::LsumChange(int index)
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    // The last selected cell may no longer be part of the selection; the tag is put in only when
    // it is.
    if (!cell || !ReportControl1->IsCellSelected(cell) || index < 0)
        return;
    const QString text = QLatin1Char('<') + Lsum->itemText(index) + QLatin1Char('>');
    cell->SetCellText(text);
    ReportControl1->SetCellText(text);
    fontboxChange();
    changed();
}

// Puts the chosen field name into the cell between the two given characters, so a field "abc"
// becomes "{abc}" or "[abc]". The cell, the field and the selection are checked in that order,
// each with its own warning, and nothing is written until all three hold.
void TTabuloForm::putFieldTag(QListWidget* list, QChar open, QChar close)
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    if (!needCell(PickCellFirstText))
        return;
    // A list can have a current item that is not selected, so both are tested.
    if (!list->currentItem() || !list->currentItem()->isSelected()) {
        ShowWarningFor(this, QStringLiteral("没有选择数据字段"));
        return;
    }
    if (!ReportControl1->IsCellSelected(cell)) {
        ShowWarningFor(this, QStringLiteral("请先选择单元格"));
        return;
    }
    const QString text = open + list->currentItem()->text() + close;
    cell->SetCellText(text);
    ReportControl1->SetCellText(text);
    fontboxChange();
    changed();
}

// Curly brackets mark a field of the master list, square ones a field of the detail list.
void TTabuloForm::SpeedButton18Click() { putFieldTag(MasterListBox, QLatin1Char('{'), QLatin1Char('}')); }
void TTabuloForm::SpeedButton9Click() { putFieldTag(DetailListBox, QLatin1Char('['), QLatin1Char(']')); }

void TTabuloForm::SpeedButton10Click()
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    if (!needCell(PickCellFirstText))
        return;
    const QString name = Prompts.AskPictureFile ? Prompts.AskPictureFile() : QString();
    if (name.isEmpty())
        return;
    ReportControl1->LoadCellPicture(cell, name); // an unreadable picture is ignored
    changed();
}

void TTabuloForm::SpeedButton16Click()
{
    TReportCell* cell = ReportControl1->LastSelectedCell();
    if (!needCell(PickCellFirstText))
        return;
    ReportControl1->ClearCellPicture(cell);
    changed();
    ReportControl1->update();
}

void TTabuloForm::MarginSettingClick()
{
    // Only the answer 1 counts as a change to the template.
    if (Prompts.AskPageProperties && Prompts.AskPageProperties() == 1)
        changed();
}

// ---- Preview and printing ----

bool TTabuloForm::loadIntoRunTime()
{
    // Preview and printing both pass through here, so without an installed printer neither of them
    // starts.
    if (!m_runTime->PrinterInstalled()) {
        ShowWarningCaptionFor(this, WarningCaption, QStringLiteral("未安装打印机"));
        return false;
    }
    // The cell editor is closed before the template is turned into bytes. The run time gets those
    // bytes, so a preview shows unsaved edits without writing a file or a record.
    ReportControl1->FreeEdit();
    QByteArray stream = controlStream(*ReportControl1);
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    if (!m_runTime->LoadTemplateStream(buffer, 0))
        return false;
    // Set on each run, to null as well, so a data set from an earlier preview is not used again.
    m_runTime->DefaultDataSet =
        Setup.DefaultDataSet ? std::make_shared<TQXQueryReportDataSet>(Setup.DefaultDataSet.data()) : nullptr;
    m_runTime->SetVarValue(QStringLiteral("单位名称"), Setup.CompanyName);
    m_runTime->ReportTitle = TemplateTitle;
    return true;
}

void TTabuloForm::SpeedButton4Click()
{
    if (loadIntoRunTime())
        m_runTime->PreviewReport(true);
}

void TTabuloForm::SpeedButton11Click()
{
    if (loadIntoRunTime())
        m_runTime->PrintReport(true);
}

// ---- Zoom ----

void TTabuloForm::ShowZoom()
{
    // The limits are applied here, so the zoom buttons can add or take 10 and FitZoom can return
    // an extreme value without checks of their own.
    ZoomPercent = std::clamp(ZoomPercent, TReportControl::MinZoom, TReportControl::MaxZoom);
    // Hidden while it is scaled and moved, so the steps between are not painted. The zoom must be
    // set before ScrollBox1Resize, which places the control by its size.
    ReportControl1->hide();
    ReportControl1->SetZoom(ZoomPercent);
    ScrollBox1Resize();
    ReportControl1->show();
}

// Picks the zoom at which the whole page fits the window, less 160 down and 171 across, and never
// above 100. In a window 760 high a page of 1200 gives 600 / 1200, so 50; if the width fits, w
// stays 100 and the smaller value, 50, is used. A window smaller than these margins gives a
// negative value, which ShowZoom raises to the minimum.
void TTabuloForm::FitZoom()
{
    // At least 1, as both sizes are divisors below and the width is set to 0 when a template is
    // closed.
    const int pageHeight = std::max(1, ReportControl1->SavedPageHeight);
    const int pageWidth = std::max(1, ReportControl1->SavedPageWidth);
    int h = 100, w = 100;
    if (height() - 160 < pageHeight)
        h = int(double(height() - 160) / pageHeight * 100);
    if (width() - 171 < pageWidth)
        w = int(double(width() - 171) / pageWidth * 100);
    ZoomPercent = std::min(h, w);
    ShowZoom();
}

void TTabuloForm::SpeedButton12Click()
{
    ReportControl1->FreeEdit();
    ZoomPercent += 10;
    ShowZoom();
}

void TTabuloForm::SpeedButton15Click()
{
    ReportControl1->FreeEdit();
    ZoomPercent -= 10;
    ShowZoom();
}

void TTabuloForm::SpeedButton8Click()
{
    ReportControl1->FreeEdit();
    FitZoom();
}

void TTabuloForm::ScrollBox1Resize()
{
    // There is nothing to arrange until the canvas exists.
    if (!m_canvas)
        return;
    const int cw = ReportControl1->width(), ch = ReportControl1->height();
    const int boxWidth = ScrollBox1->viewport()->width();
    // Centres the control when it is narrower than the window by more than 20, otherwise leaves 5
    // pixels. A control of 600 in a box of 1000 gets (1000 - 620) / 2 = 190.
    const int left = cw + 20 < width() ? std::max(5, (boxWidth - cw - 20) / 2) : 5;
    // The same downwards, by the window's height: 900 high with a control of 500 leaves (900 - 500
    // - 150) / 2 = 125, so the top is 130.
    const int half = (height() - ch - 150) / 2;
    const int top = half > 0 ? 5 + half : 5;
    ReportControl1->move(left, top);
    // The canvas fills at least the viewport and otherwise reaches 5 pixels past the control, so
    // scrolling can show its far edges.
    m_canvas->resize(std::max(boxWidth, left + cw + 5), std::max(ScrollBox1->viewport()->height(), top + ch + 5));
}
