#pragma once
// Tests of Setup mode: the window fixture with simulated units on 127.0.13.x (no other test program uses that
// range), configuration files in the test's scratch folder (the window's files folder), and helpers that run the
// download and upload dialogs as a user does: fill the fields, press the buttons, wait (bounded) for the run's end.

#include "gui/connect_panel.h"
#include "gui/dialogs/convert_dialog.h"
#include "gui/dialogs/download_dialog.h"
#include "gui/dialogs/selection_dialogs.h"
#include "gui/dialogs/upload_dialog.h"
#include "gui/pages/settings_page.h"
#include "gui/support/window_fixture.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/widgets/page_control.h"
#include "model/config_sections.h"
#include "storage/config_file.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace relvo::test {

inline constexpr char kSetupTestRange[] = "127.0.13.";
// Nothing listens here: connections are refused at once.
inline constexpr char kSetupNobody[] = "127.0.13.250";

// 127.0.13.n
inline QString setupAddress(int n)
{
    return QString::fromLatin1(kSetupTestRange) + QString::number(n);
}

// The bytes of a record after its version text: everything a unit holds (the text is the file's, never sent).
inline QByteArray sectionBytesOf(const TConfigRecord& rec)
{
    const auto bytes = recordBytes(rec).subspan(kSections.front().offset);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline QByteArray wholeRecord(const TConfigRecord& rec)
{
    const auto bytes = recordBytes(rec);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class SetupTest : public WindowTest {
protected:
    // Starts a simulated unit at 127.0.13.n with key testKey(n).
    SimulatedUnit& startSetupUnit(int n, SimUnitOptions options = {})
    {
        return startUnitAt(setupAddress(n), n, std::move(options));
    }

    // Files go to the scratch folder; waits that a test is not about are shortened.
    WindowOptions setupOptions() const
    {
        WindowOptions o = quickOptions();
        o.transferTimings.connectMs = 2000;
        o.transferTimings.shortReplyMs = 400;
        o.transferTimings.longReplyMs = 600;
        o.fileFolder = dir.path();
        return o;
    }
    MainWindow& openSetupWindow() { return openWindow(setupOptions()); }

    PageControl* pages() const { return widget<PageControl>("pagecontrol1"); }
    DownloadDialog* downloadDialog() const { return widget<DownloadDialog>("TdownloadDLG"); }
    UploadDialog* uploadDialog() const { return widget<UploadDialog>("uploadDialog"); }
    QStringList captions() const
    {
        QStringList texts;
        for (int p = 0; p < pages()->count(); ++p)
            texts << pages()->tabText(p);
        return texts;
    }
    QStringList markedCaptions() const
    {
        QStringList marked = captions().filter(QStringLiteral("* "));
        return marked;
    }
    std::vector<int> tickedBoxes() const
    {
        std::vector<int> ticked;
        for (int n = 1; n <= UploadDialog::kSectionBoxes; ++n)
            if (uploadDialog()->sectionBox(n)->isChecked())
                ticked.push_back(n);
        return ticked;
    }
    QStringList pageTitles() const
    {
        QStringList titles;
        for (const PageInfo& info : kPageInfo)
            titles << widget<QLabel>(info.titleName)->text();
        return titles;
    }

    // The next Download: the dialog is shown, before() may fill it, Download is pressed and the run waited for. A
    // download that fails leaves the dialog open: whileOpen() looks at it, then Close ends it.
    void scriptDownload(std::function<void(DownloadDialog&)> whileOpen = {},
                        std::function<void(DownloadDialog&)> before = {})
    {
        prompts.onNextModal([this, whileOpen, before](QDialog& d) {
            auto& dialog = dynamic_cast<DownloadDialog&>(d);
            dialog.show();
            if (before)
                before(dialog);
            dialog.Button1()->click();
            EXPECT_TRUE(waitFor([&] { return !dialog.isRunning(); })) << "the download ends";
            if (dialog.isVisible()) {
                if (whileOpen)
                    whileOpen(dialog);
                dialog.Button2()->click();
            }
            return dialog.result();
        });
    }
    // Presses the Download button and runs the dialog as scriptDownload says.
    void download(std::function<void(DownloadDialog&)> whileOpen = {}, std::function<void(DownloadDialog&)> before = {})
    {
        scriptDownload(std::move(whileOpen), std::move(before));
        button("downloadBtn")->click();
    }

    // Opens the upload dialog with the Upload button, ticks the boxes given (1..13, the others cleared when
    // exactly is set), presses Ok and waits for the run's end.
    void upload(const std::vector<int>& boxes, bool exactly = true)
    {
        button("uploadBtn")->click();
        UploadDialog* dialog = uploadDialog();
        for (int n = 1; n <= UploadDialog::kSectionBoxes; ++n) {
            const bool chosen = std::find(boxes.begin(), boxes.end(), n) != boxes.end();
            if (chosen || exactly)
                dialog->sectionBox(n)->setChecked(chosen);
        }
        dialog->OkBTN()->click();
        EXPECT_TRUE(waitFor([&] { return !dialog->isRunning() && !window->gate().isBusy(); })) << "the upload ends";
    }

    // File > New for a model of the menu.
    void newConfiguration(int model)
    {
        action(QStringLiteral("NewItem%1").arg(model).toLatin1().constData())->trigger();
    }

    // ---- The pages, driven as a user drives them

    // The focus moves on to another control, as Tab or a click moves it, and the leave check runs.
    static void moveFocusTo(QWidget* to)
    {
        to->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Chooses a list's item as a user does (the focus goes to the list first).
    static void choose(QComboBox* list, const QString& text)
    {
        moveFocusTo(list);
        const int position = list->findText(text);
        ASSERT_GE(position, 0) << text.toStdString();
        list->setCurrentIndex(position);
    }
    // Types an address as a user does into the emptied field: the keys from the first octet on go where the focus
    // is ('.' and a full octet move on; each key released is a change).
    static void typeAddress(CEditIPAddr* field, const QString& text)
    {
        field->setText(QString());
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "the window is active";
        QTest::keyClicks(nullptr, text);
    }

    // Turns the mouse wheel over a control by steps notches; negative steps turn it down (a list moves to its later
    // items).
    static void turnWheel(QWidget* over, int steps)
    {
        const QPoint at = over->rect().center();
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent event(at, over->mapToGlobal(at), {}, {0, steps < 0 ? -120 : 120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &event);
        }
    }

    // A click on a page's tab, as a user makes it (a tab takes no focus from a click).
    void clickTab(int page) const
    {
        for (TabRow* row : pages()->rows())
            for (int t = 0; t < row->count(); ++t)
                if (row->pageAt(t) == page)
                    QTest::mouseClick(row, Qt::LeftButton, {}, row->tabRect(t).center());
        QCoreApplication::processEvents();
    }

    // How a selection dialog is closed: its buttons, or Return (the default button) and Escape.
    enum class Close { OkButton, CancelButton, ReturnKey, EscapeKey };
    // The next Select Outlets or Select Groups dialog: whileShown() sees it shown, then the boxes numbered in tick
    // are ticked, the others cleared, and the dialog closed.
    void answerSelection(std::vector<int> tick, Close close = Close::OkButton,
                         std::function<void(SelectionDialog&)> whileShown = {})
    {
        prompts.onNextModal([tick, close, whileShown](QDialog& d) {
            auto& dialog = dynamic_cast<SelectionDialog&>(d);
            dialog.show();
            if (whileShown)
                whileShown(dialog);
            for (int n = 1; n <= SelectionDialog::kBoxes; ++n) {
                const bool wanted = std::find(tick.begin(), tick.end(), n) != tick.end();
                if (dialog.CheckBox(n)->isVisible() && dialog.CheckBox(n)->isChecked() != wanted)
                    dialog.CheckBox(n)->click();
            }
            switch (close) {
            case Close::OkButton:
                dialog.Button1()->click();
                break;
            case Close::CancelButton:
                dialog.Button2()->click();
                break;
            case Close::ReturnKey:
                QTest::keyClick(dialog.CheckBox(1), Qt::Key_Return);
                break;
            case Close::EscapeKey:
                QTest::keyClick(dialog.CheckBox(1), Qt::Key_Escape);
                break;
            }
            EXPECT_FALSE(dialog.isVisible()) << "the dialog is closed";
            return dialog.result();
        });
    }

    QString filePath(const QString& name) const { return dir.filePath(name); }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace relvo::test
