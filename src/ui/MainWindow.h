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

    // Controls, by the names the window has always had (also their object names, for tests and tools).
    QTabWidget* PageControl = nullptr;
    QWidget* tsSetup = nullptr;
    QWidget* tsCoder = nullptr;
    QWidget* tsAbout = nullptr;
    QStatusBar* StatusBar = nullptr;
    QGroupBox* gbID3v1Tag = nullptr;
    QLabel* lbTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QLabel* lbTitleLeft = nullptr;
    QLabel* lbArtist = nullptr;
    QLineEdit* edArtist = nullptr;
    QLabel* lbArtistLeft = nullptr;
    QLabel* lbAlbum = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLabel* lbAlbumLeft = nullptr;
    QLabel* lbYear = nullptr;
    QComboBox* cbYear = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* lbComment = nullptr;
    QLineEdit* edComment = nullptr;
    QLabel* lbCommentLeft = nullptr;
    QLabel* lbGenre = nullptr;
    QComboBox* cbGenre = nullptr;
    QLabel* lbTrackNum = nullptr;
    QComboBox* cbTrackNum = nullptr;
    QGroupBox* gbOtherOptions = nullptr;
    QCheckBox* cbID3v11 = nullptr;
    QCheckBox* cbAppendFName = nullptr;
    QCheckBox* cbTranslitFileName = nullptr;
    QCheckBox* cbRemoveTags = nullptr;
    QLabel* lbDrop1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* lwFileList = nullptr;
    QToolButton* sbClearList = nullptr;
    QLabel* lbDrop2 = nullptr;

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
    std::array<Cp1251LineValidator*, kControlCount> validators_{};
    BoxInterceptor interceptor_;
    TfmMain model_;
};

// Windows-1251 text of the core <-> Qt's text; both go through the platform's text codec.
QString FromCp1251(const std::string& text);
std::string ToCp1251(const QString& text);

} // namespace quillmark
