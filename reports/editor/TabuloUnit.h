#pragma once
// TTabuloForm: the template editor in which users design their report templates
// on the report table control: tables, tags of data fields, variables and
// functions, fonts, borders, diagonals, colours, number formats, pictures, margins
// and paper. Templates are saved to the catalogue (a title and a content row) or
// to files, and previewed and printed through the report run time.
//
// The chooser opens it through OpenTemplateEditor: empty for a new template, or on
// a stored one by its PRINT_ID. Every question and dialog it asks goes through
// TTabuloPrompts, whose defaults show the real ones; the catalogue's title and
// list windows come in through TabuloCatalogueDialogs().
#include "QXFunRecords.h"
#include "ReportTypesUnit.h"
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QScrollArea;
class QToolButton;
class TQXQuery;
class TReportControl;
class TReportRunTime;

// What the editor is opened with.
struct TTabuloSetup {
    TPrintFieldsArray PrintFields;
    QString PrintIndex;
    QString PrintType; // "M" or "MD"
    QString TemplateTable;
    QString PrintID; // the stored template to change; empty for a new one
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    QPointer<TQXQuery> DefaultDataSet;
    QString CompanyName;
    QString DatabaseName;
    QString WorkDate;
    QString ImeName;
    QString UserName;
    QColor BrowseColor;
    QColor FocusColor;
    QColor EditColor;
};

struct TBorderChoice {
    bool Left = false, Top = false, Right = false, Bottom = false;
    int LeftWidth = 1, TopWidth = 1, RightWidth = 1, BottomWidth = 1;
};

// The answer to the close question.
enum class TSaveAnswer { Yes, No, Cancel };

// The questions and dialogs of the editor.
struct TTabuloPrompts {
    // 1 or 2, 0 when cancelled.
    std::function<int(const QString& first, const QString& second, const QString& caption)> ChooseOneOfTwo;
    std::function<bool(QString& title)> AskTitle;                  // title of a template saved to the database
    std::function<bool(QString& id, QString& title)> ChooseStored; // a template of the catalogue
    std::function<QString()> AskOpenFile;                          // "" when cancelled
    std::function<QString(const QString& proposed)> AskSaveFile;
    std::function<QString()> AskPictureFile;
    std::function<TSaveAnswer()> AskSaveOnClose;
    std::function<bool()> AskCloseTemplate;
    std::function<bool(int& columns, int& rows)> AskNewTable;
    std::function<bool(TBorderChoice& borders)> AskBorders; // preset from the cell
    std::function<bool(int& bits)> AskDiagonal;
    std::function<bool(TColorRef& text, TColorRef& back)> AskColors;
    std::function<bool(int& count)> AskVSplit;
    std::function<bool(TLogFont& font, TColorRef& color)> AskFont; // preset from the selection
    std::function<int()> AskPageProperties;                        // 1 after OK, 2 after 取消
};

// The catalogue windows the editor opens; the chooser's unit installs them.
struct TTabuloCatalogueDialogs {
    std::function<bool(QWidget* owner, QString& title)> AskTitle;
    std::function<bool(QWidget* owner, const TTabuloSetup& setup, QString& id, QString& title)> ChooseStored;
};
TTabuloCatalogueDialogs& TabuloCatalogueDialogs();

class TTabuloForm : public QDialog {
    Q_OBJECT
public:
    explicit TTabuloForm(const TTabuloSetup& setup, QWidget* parent = nullptr);
    ~TTabuloForm() override;

    TTabuloSetup Setup;
    TTabuloPrompts Prompts;

    // ---- State ----
    bool TemplateOpen = false;
    QString FileName;
    bool FromDatabase = false;
    QString TemplateTitle;
    bool Saved = true;
    int ZoomPercent = 100;
    // The catalogue row this window saved by 另存为 since the template was opened.
    QString SavedCatalogueId;

    TReportControl* ReportControl1;
    TReportRunTime& RunTime() { return *m_runTime; }

    // ---- Operations ----
    void LoadCurrentTemplate();
    bool OpenTemplateFile(const QString& name); // false when the file does not load
    bool SaveTemplate();
    void FitZoom();
    void ShowZoom();
    void UpdateOldies();

    // ---- Commands of the menus and tool bars ----
    void FileOpenClick();
    void FileCloseClick();
    void N29Click();       // 保存
    void FileSaveClick();  // 另存为
    void FileExitClick();  // 退出
    void MarginSettingClick();
    void NewTableClick();
    void InsertLineClick();
    void AddLineClick();
    void DeleteLineClick();
    void InsertCellClick();
    void AddCellClick();
    void DeleteCellClick();
    void CombineCellsClick();
    void SplitCellClick();
    void VSplitCellClick();
    void CellBorderLineClick();
    void CellDiagonalLineClick();
    void CellFontClick();
    void CellColorClick();
    void fontboxChange();
    void left1Click();
    void CellDispFormtChange(int index);
    void LsumChange(int index);
    void SpeedButton18Click(); // master field
    void SpeedButton9Click();  // detail field
    void SpeedButton10Click(); // 填图片
    void SpeedButton16Click(); // 清图片
    void SpeedButton4Click();  // 打印预览
    void SpeedButton11Click(); // 打印
    void SpeedButton8Click();  // 宿放为窗口大小
    void SpeedButton12Click(); // zoom in
    void SpeedButton15Click(); // zoom out
    void ScrollBox1Resize();

    // ---- Controls ----
    QComboBox* fontbox;
    QComboBox* fontsize;
    QToolButton* bold;
    QToolButton* italic;
    QToolButton* underline;
    QToolButton* left1;
    QToolButton* center1;
    QToolButton* right1;
    QToolButton* top1;
    QToolButton* medium1;
    QToolButton* bottom1;
    QComboBox* CellDispFormt;
    QComboBox* Lsum;
    QListWidget* MasterListBox;
    QListWidget* DetailListBox;
    QScrollArea* ScrollBox1;
    QToolButton* Button(const QString& name) const; // a tool-bar button by its name
    QAction* Action(const QString& text) const;    // a menu entry by its text

    // The log font of the tool bar's face, size and styles.
    TLogFont ToolbarFont() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void buildMenus(class QVBoxLayout* layout);
    void buildToolBars(class QVBoxLayout* layout);
    QWidget* buildFieldPanel();
    void installDefaultPrompts();
    void applySetup();
    void setCaption(const QString& text);
    void showTemplateTitle();
    bool needCell(const QString& text);
    void changed() { Saved = false; }
    void resetTemplateRecord();
    bool readStoredTemplate(const QString& id);
    bool saveToDatabase();
    void putFieldTag(QListWidget* list, QChar open, QChar close);
    bool loadIntoRunTime();

    std::unique_ptr<TReportRunTime> m_runTime;
    class QWidget* m_canvas = nullptr;
    bool m_closing = false;
};

// Makes the chooser's "新增报表" and "修改报表" open this editor, and gives the editor
// the catalogue's title and list windows.
void InstallTemplateEditor();

// Shows the editor modally and maximised over owner: empty when setup.PrintID is
// empty, else on that stored template. Returns when it is closed.
void OpenTemplateEditor(const TTabuloSetup& setup, QWidget* owner = nullptr);
