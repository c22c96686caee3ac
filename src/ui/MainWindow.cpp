// SPDX-License-Identifier: MIT
#include "ui/MainWindow.h"

#include "text/TextCodec.h"
#include "ui/DropUrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include <utility>

namespace quillmark {

QString FromCp1251(const std::string& text)
{
    return QString::fromStdU16String(Cp1251ToUtf16(text));
}

std::string ToCp1251(const QString& text)
{
    return Utf16ToCp1251(text.toStdU16String());
}

namespace {

QString CaptionOf(const ControlInfo& info)
{
    return FromCp1251(info.caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The platform's drop-down lists open 8 rows high; some Qt styles open them over the whole screen.
class EightRowListStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

// The tag and the settings file hold Windows-1251, so an edit takes no character outside it: such
// a paste is refused whole. Typing and pasting stop at the limit that the model sets, a paste
// keeping the part that fits, as the platform's edit does. A longer text that the program puts in
// stays whole.
class Cp1251LineValidator final : public QValidator {
public:
    explicit Cp1251LineValidator(QLineEdit* edit) : QValidator(edit)
    {
        // The edit already holds the proposed text while it asks; the text it had is kept here.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
    }
    void setLimit(int limit) { limit_ = limit; }
    void setProgramChange(bool on) { programChange_ = on; }

    State validate(QString& input, int& cursor) const override
    {
        if (!FitsCp1251(input.toStdU16String()))
            return Invalid;
        if (programChange_ || input.size() <= limit_ || input.size() <= shown_.size())
            return Acceptable;
        // The user's insertion ends at the cursor; what follows it is the text that was there.
        const qsizetype suffix = input.size() - cursor;
        if (suffix < 0 || suffix > shown_.size() || input.right(suffix) != shown_.right(suffix))
            return Invalid;
        qsizetype prefix = 0;
        while (prefix < cursor && prefix < shown_.size() - suffix && input[prefix] == shown_[prefix])
            ++prefix;
        const qsizetype room = limit_ - prefix - suffix;
        if (room <= 0)
            return Invalid;
        const QString inserted = input.mid(prefix, cursor - prefix).left(room);
        input = input.left(prefix) + inserted + input.right(suffix);
        cursor = static_cast<int>(prefix + inserted.size());
        return Acceptable;
    }

private:
    int limit_ = std::numeric_limits<int>::max();  // none until the model sets one
    bool programChange_ = false;
    QString shown_;
};

MainWindow::MainWindow(std::string settingsPath, BoxInterceptor interceptor, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      interceptor_(std::move(interceptor)),
      model_(*this, std::move(settingsPath))
{
    Build();
    ConnectEvents();
    model_.FormCreate();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// Building

void MainWindow::Build()
{
    widgets_[static_cast<std::size_t>(Control::fmMain)] = this;
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    // The application's title is what a taskbar shows for the program. Qt's application display
    // name would be appended to the caption, so it goes into the window's icon text instead.
    setWindowIconText(QString::fromLatin1(kApplicationTitle));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);  // most Linux machines have no Verdana: the system's sans
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);
    setAcceptDrops(true);

    auto* listStyle = new EightRowListStyle;
    listStyle->setParent(this);
    for (const ControlInfo& info : ControlTable()) {
        if (info.control == Control::None || info.control == Control::fmMain)
            continue;
        QWidget* widget = BuildControl(info);
        widget->setObjectName(QString::fromLatin1(info.name));
        if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setStyle(listStyle);
        widgets_[static_cast<std::size_t>(info.control)] = widget;
        if (!info.visible)
            widget->hide();
    }

    pages_ = widgetAs<QTabWidget>(Control::PageControl);
    setupPage_ = widgetOf(Control::tsSetup);
    statusBar_ = widgetAs<QStatusBar>(Control::StatusBar);
    fileList_ = widgetAs<QTreeWidget>(Control::lwFileList);

    // The window takes every drop: no control takes one of its own, nor do Qt's own parts of the
    // controls (a tab bar, a list's viewport).
    for (QWidget* child : findChildren<QWidget*>())
        child->setAcceptDrops(false);

    SetFocusOrder();
    pages_->setCurrentWidget(setupPage_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

QWidget* MainWindow::BuildControl(const ControlInfo& info)
{
    QWidget* parent = widgetOf(info.container);
    const auto place = [&info](QWidget* widget) {
        if (info.width < 0)
            widget->move(info.left, info.top);
        else
            widget->setGeometry(info.left, info.top, info.width, info.height);
    };

    switch (info.kind) {
    case ControlKind::Pages: {
        auto* pages = new QTabWidget(parent);
        place(pages);
        return pages;
    }
    case ControlKind::Page: {
        auto* page = new QWidget;
        static_cast<QTabWidget*>(parent)->addTab(page, CaptionOf(info));
        return page;
    }
    case ControlKind::StatusBar: {
        auto* bar = new QStatusBar(parent);
        place(bar);
        bar->setSizeGripEnabled(false);
        bar->showMessage(CaptionOf(info));
        return bar;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(CaptionOf(info), parent);
        place(group);
        return group;
    }
    case ControlKind::Label:
    case ControlKind::BoldLabel:
    case ControlKind::ItalicLabel: {
        auto* label = new QLabel(CaptionOf(info), parent);
        if (info.kind != ControlKind::Label) {
            QFont font = label->font();
            font.setBold(info.kind == ControlKind::BoldLabel);
            font.setItalic(info.kind == ControlKind::ItalicLabel);
            label->setFont(font);
        }
        place(label);
        label->adjustSize();
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        place(edit);
        // The limit is kept by the validator, which (unlike maxLength) lets a longer stored text stand.
        auto* validator = new Cp1251LineValidator(edit);
        edit->setValidator(validator);
        validators_[static_cast<std::size_t>(info.control)] = validator;
        edit->setText(CaptionOf(info));
        return edit;
    }
    case ControlKind::List: {
        auto* list = new QComboBox(parent);
        place(list);
        for (const std::string& entry : ListEntries(info.control))
            list->addItem(FromCp1251(entry));
        list->setCurrentIndex(info.start);
        list->setMaxVisibleItems(8);
        return list;
    }
    case ControlKind::FlatButton: {
        auto* button = new QToolButton(parent);
        place(button);
        button->setText(CaptionOf(info));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(CaptionOf(info), parent);
        place(box);
        box->adjustSize();  // as wide as its caption: all of the box then answers a click
        box->setChecked(info.start != 0);
        return box;
    }
    case ControlKind::ListView: {
        auto* view = new QTreeWidget(parent);
        place(view);
        QStringList captions;
        for (const ListColumn& column : kFileListColumns)
            captions << FromCp1251(column.caption);
        view->setHeaderLabels(captions);
        view->header()->setStretchLastSection(false);
        for (std::size_t index = 0; index < kFileListColumns.size(); ++index)
            view->setColumnWidth(static_cast<int>(index), kFileListColumns[index].width);
        view->setRootIsDecorated(false);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        return view;
    }
    case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        place(picture);
        QPixmap pixmap(info.width, info.height);
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(QString::fromLatin1(info.caption)));
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        picture->setPixmap(pixmap);
        picture->setAttribute(Qt::WA_TranslucentBackground);
        return picture;
    }
    case ControlKind::Window:
        break;
    }
    return new QWidget(parent);
}

void MainWindow::SetFocusOrder()
{
    const auto& order = FocusOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(widgetOf(order[i]), widgetOf(order[i + 1]));
}

// Only the user's own changes reach the model: textEdited, activated and clicked are not sent
// for the program's changes, which the model runs the handlers of itself.
void MainWindow::ConnectEvents()
{
    for (const ControlInfo& info : ControlTable()) {
        const Control control = info.control;
        const auto changed = [this, control] { model_.UserChanged(control); };
        QWidget* widget = widgetOf(control);
        switch (info.kind) {
        case ControlKind::Edit: connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this, changed); break;
        case ControlKind::List: connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this, changed); break;
        case ControlKind::CheckBox:
        case ControlKind::FlatButton:
            connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this, changed);
            break;
        default: break;
        }
    }
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// WindowView

Control MainWindow::controlOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (std::size_t i = 1; i < widgets_.size(); ++i) {
            if (widgets_[i] == w)
                return static_cast<Control>(i);
        }
        if (w->isWindow())
            break;
    }
    return Control::None;
}

std::string MainWindow::Text(Control control) const
{
    const QWidget* widget = widgetOf(control);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return ToCp1251(edit->text());
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return ToCp1251(label->text());
    if (const auto* bar = qobject_cast<const QStatusBar*>(widget))
        return ToCp1251(bar->currentMessage());
    return widget != nullptr ? ToCp1251(widget->windowTitle()) : std::string();
}

void MainWindow::SetText(Control control, const std::string& cp1251)
{
    QWidget* widget = widgetOf(control);
    const QString text = FromCp1251(cp1251);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        Cp1251LineValidator* validator = validators_[static_cast<std::size_t>(control)];
        validator->setProgramChange(true);
        edit->setText(text);
        validator->setProgramChange(false);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        label->adjustSize();
    } else if (auto* bar = qobject_cast<QStatusBar*>(widget)) {
        bar->showMessage(text);
    } else if (widget != nullptr) {
        widget->setWindowTitle(text);
    }
}

void MainWindow::SetVisible(Control control, bool visible)
{
    widgetOf(control)->setVisible(visible);
}

void MainWindow::SetEnabled(Control control, bool enabled)
{
    widgetOf(control)->setEnabled(enabled);
}

bool MainWindow::Checked(Control control) const
{
    const auto* box = qobject_cast<const QCheckBox*>(widgetOf(control));
    return box != nullptr && box->isChecked();
}

void MainWindow::SetChecked(Control control, bool checked)
{
    if (auto* box = qobject_cast<QCheckBox*>(widgetOf(control)))
        box->setChecked(checked);
}

int MainWindow::Position(Control control) const
{
    if (const auto* list = qobject_cast<const QComboBox*>(widgetOf(control)))
        return list->currentIndex();
    if (const auto* pages = qobject_cast<const QTabWidget*>(widgetOf(control)))
        return pages->currentIndex();
    return -1;
}

void MainWindow::SetPosition(Control control, int position)
{
    if (auto* list = qobject_cast<QComboBox*>(widgetOf(control)))
        list->setCurrentIndex(position);
    else if (auto* pages = qobject_cast<QTabWidget*>(widgetOf(control)))
        pages->setCurrentIndex(position);
}

void MainWindow::SetLeft(Control control, int left)
{
    QWidget* widget = widgetOf(control);
    widget->move(left, widget->y());
}

void MainWindow::SetTypingLimit(Control edit, int characters)
{
    if (Cp1251LineValidator* validator = validators_[static_cast<std::size_t>(edit)])
        validator->setLimit(characters);
}

void MainWindow::SetStatusText(const std::string& cp1251)
{
    statusBar_->showMessage(FromCp1251(cp1251));
}

int MainWindow::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = fileList_->selectedItems();
    return selected.isEmpty() ? -1 : fileList_->indexOfTopLevelItem(selected.first());
}

void MainWindow::DeleteRow(int row)
{
    delete fileList_->topLevelItem(row);
}

void MainWindow::ClearRows()
{
    fileList_->clear();
}

int MainWindow::AddRow(const std::string& fileName)
{
    auto* item = new QTreeWidgetItem(fileList_, QStringList{FromCp1251(fileName), QString()});
    return fileList_->indexOfTopLevelItem(item);
}

void MainWindow::SetCodec(int row, const std::string& label)
{
    if (QTreeWidgetItem* item = fileList_->topLevelItem(row))
        item->setText(1, FromCp1251(label));
}

MessageAnswer MainWindow::Show(const std::string& text, const std::string& caption, MessageIcon icon,
                               MessageButtons buttons)
{
    if (interceptor_)
        return interceptor_(text, caption, icon, buttons);

    // A "\r" breaks the line in the box; Qt breaks lines at "\n".
    QString shown = FromCp1251(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    const QMessageBox::Icon boxIcon = icon == MessageIcon::Error      ? QMessageBox::Critical
                                      : icon == MessageIcon::Question ? QMessageBox::Question
                                                                      : QMessageBox::Information;
    const auto boxButtons = buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(boxIcon, FromCp1251(caption), shown, boxButtons, this);
    box.setTextFormat(Qt::PlainText);
    box.setProperty("coreText", QByteArray::fromStdString(text));
    const int answer = box.exec();
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

// ---------------------------------------------------------------------------------------------
// Drops: the whole window is the target, whatever child is under the pointer

bool MainWindow::HandleDrag(QEvent* event)
{
    auto* drag = static_cast<QDropEvent*>(event);
    // A move would let the source delete what it offered: only a copy is ever answered.
    const bool wanted = drag->mimeData() != nullptr && drag->mimeData()->hasFormat(QStringLiteral("text/uri-list")) &&
                        drag->possibleActions().testFlag(Qt::CopyAction);
    if (!wanted) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (event->type() == QEvent::Drop) {
        DroppedUrls dropped = DroppedUrlsOf(*drag->mimeData());
        // The job and its boxes run once the file manager has been told the drop is done, so that a
        // modal box never holds the drag open. The window is neither raised nor activated.
        QTimer::singleShot(0, this, [this, dropped = std::move(dropped)]() mutable {
            model_.DropPaths(std::move(dropped.paths), std::move(dropped.refused));
        });
    }
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    HandleDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    HandleDrag(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    HandleDrag(event);
}

// ---------------------------------------------------------------------------------------------
// Keys in the list, the control under the pointer, and what the window tells the window manager

void MainWindow::PointerAt(QPoint windowPosition)
{
    if (!rect().contains(windowPosition)) {
        model_.PointerOver(Control::None);
        return;
    }
    // childAt finds disabled controls too: their hints show as well.
    QWidget* under = childAt(windowPosition);
    model_.PointerOver(under != nullptr ? controlOf(under) : Control::fmMain);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == fileList_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            model_.lwFileListKeyDown(kVirtualKeyDelete);  // whatever modifiers are held
            return true;
        }
        break;
    case QEvent::MouseMove:
        // Every move over the window reaches its platform window first, whichever control is
        // under it and whether that control is enabled or tracks the mouse.
        if (watched == windowHandle())
            PointerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Enter:
        if (auto* enter = dynamic_cast<QEnterEvent*>(event);
            enter != nullptr && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            auto* widget = static_cast<QWidget*>(watched);
            PointerAt(widget->mapTo(this, enter->position().toPoint()));
        }
        break;
    case QEvent::Leave:
        if (watched == this || watched == windowHandle())
            model_.PointerOver(Control::None);
        break;
    case QEvent::ToolTip:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
            return true;  // hints go to the status bar, never into tooltips
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // A child that takes drops of its own (an edit takes text) never sees a drag on this window.
        if (watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
            return HandleDrag(event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    AdvertiseFixedSize();
    QWidget::showEvent(event);
}

// The window has a fixed size and no maximise button. Qt's X11 window always offers the window
// manager resizing in its Motif hints; they are replaced with hints that offer neither.
void MainWindow::AdvertiseFixedSize()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || windowHandle() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr)
        return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, sizeof kName - 1, kName);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return;
    enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
    enum : std::uint32_t { kFuncMove = 4, kFuncMinimize = 8, kFuncClose = 32 };
    enum : std::uint32_t { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32 };
    const std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncMinimize | kFuncClose,
                                    kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), reply->atom,
                        reply->atom, 32, 5, hints);
    xcb_flush(connection);
    free(reply);
}

} // namespace quillmark
