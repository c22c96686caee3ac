// SPDX-License-Identifier: MIT
#pragma once
// The Qt window: the controls of window/Controls.h at their places, their events forwarded to the
// window model TfmMain, and WindowView implemented over them. All behaviour is in the model; this
// class only builds, forwards, shows, and turns a drag's URLs into paths.
#include "window/Quillmark_Main.h"
#include "window/WindowView.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace quillmark {

class Cp1251LineValidator;

class MainWindow final : public QWidget, public WindowView {
    Q_OBJECT

public:
    // Sees every box as the model made it (Windows-1251) and answers it instead of a real box.
    using BoxInterceptor = std::function<MessageAnswer(const std::string& text, const std::string& caption,
                                                       MessageIcon icon, MessageButtons buttons)>;

    // settingsPath: the settings file, loaded at once (FormCreate), so an interceptor for the
    // start-up's boxes has to be given here too.
    explicit MainWindow(std::string settingsPath, BoxInterceptor interceptor = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    TfmMain& model() { return model_; }
    void SetBoxInterceptor(BoxInterceptor interceptor) { interceptor_ = std::move(interceptor); }

    QWidget* widgetOf(Control control) const { return widgets_[static_cast<std::size_t>(control)]; }
    // The innermost listed control that holds the widget; Control::None for one outside the window.
    Control controlOf(const QWidget* widget) const;

    // The control's widget as its class, nullptr for a widget of another class: tests and tools find
    // the controls so (each also has its name from the control table as its object name).
    template <typename Widget>
    Widget* widgetAs(Control control) const
    {
        return qobject_cast<Widget*>(widgetOf(control));
    }

    // WindowView
    std::string Text(Control control) const override;
    void SetText(Control control, const std::string& cp1251) override;
    void SetVisible(Control control, bool visible) override;
    void SetEnabled(Control control, bool enabled) override;
    bool Checked(Control control) const override;
    void SetChecked(Control control, bool checked) override;
    int Position(Control control) const override;
    void SetPosition(Control control, int position) override;
    void SetLeft(Control control, int left) override;
    void SetTypingLimit(Control edit, int characters) override;
    void SetStatusText(const std::string& cp1251) override;
    int SelectedRow() const override;
    void DeleteRow(int row) override;
    void ClearRows() override;
    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override;
    int AddRow(const std::string& fileName) override;
    void SetCodec(int row, const std::string& label) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QWidget* BuildControl(const ControlInfo& info);
    void SetFocusOrder();
    void ConnectEvents();
    bool HandleDrag(QEvent* event);
    void PointerAt(QPoint windowPosition);
    void AdvertiseFixedSize();

    std::array<QWidget*, kControlCount> widgets_{};
    // The controls the window itself works on beyond the model's calls.
    QTabWidget* pages_ = nullptr;
    QWidget* setupPage_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QTreeWidget* fileList_ = nullptr;
    std::array<Cp1251LineValidator*, kControlCount> validators_{};
    BoxInterceptor interceptor_;
    TfmMain model_;
};

// Windows-1251 text of the core <-> Qt's text; both go through the platform's text codec.
QString FromCp1251(const std::string& text);
std::string ToCp1251(const QString& text);

} // namespace quillmark
