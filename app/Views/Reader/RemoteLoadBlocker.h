#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace corvane {

// Refuses, before it leaves the view, every request of a message web view that the remote-load
// rules do not let through: all remote loads, or all but remote images when they are allowed.
// Installed on a view's profile before its page exists. Called on the GUI thread.
class RemoteLoadBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    RemoteLoadBlocker(bool allowRemoteImages, QObject* parent = nullptr);

    // The process's two blockers, made once and kept by the application: every view with the same
    // setting shares one.
    static RemoteLoadBlocker* shared(bool allowRemoteImages);

    bool allowsRemoteImages() const noexcept { return allowRemoteImages_; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const bool allowRemoteImages_;
};

}  // namespace corvane
