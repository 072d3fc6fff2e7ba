#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppNavigator;
class AppMessenger;

// A global handle to one root object, attached by the root view.
template <typename T> class AppGlobalKey {
public:
    T *current() const { return m_target.data(); }
    void attach(T *target) { m_target = target; }

private:
    QPointer<T> m_target;
};

AppGlobalKey<AppNavigator> &appNavigatorKey();
AppGlobalKey<AppMessenger> &appMessengerKey();

// Completes once with the value a route closes with. Lives apart from the
// route so that an awaiting coroutine never resumes inside a destructor.
class AppRouteCompletion : public QObject {
    Q_OBJECT
public:
    void complete(const QVariant &value);
    bool hasEmitted() const { return m_emitted; }
    QVariant value() const { return m_value; }
Q_SIGNALS:
    void done();

private:
    bool m_completed = false;
    bool m_emitted = false;
    QVariant m_value;
};

// One layer on the navigator: a pushed page or a modal. Closing it (or its
// destruction) completes the route's completion with the closing value.
// Escape closes it, as it does a dialog of the toolkit.
class AppRouteEntry : public QWidget {
    Q_OBJECT
public:
    explicit AppRouteEntry(AppNavigator *navigator);
    ~AppRouteEntry() override;

    std::shared_ptr<AppRouteCompletion> completion() const { return m_completion; }
    // Removes the layer and completes the route with `value`.
    virtual void close(const QVariant &value = {});
    // Lays the layer out in the navigator's rectangle.
    virtual void relayout();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class AppNavigator;
    std::shared_ptr<AppRouteCompletion> m_completion;
    // What had the focus when the layer opened; it gets it back.
    QPointer<QWidget> m_focusBefore;
};

// The root navigator: a home page, pushed pages above it and the overlay of
// modals and toasts above those. The root view embeds it.
class AppNavigator : public QWidget {
    Q_OBJECT
public:
    explicit AppNavigator(QWidget *parent = nullptr);

    void setHome(QWidget *home);
    QWidget *home() const { return m_home; }

    // Adds a layer on top (the entry is a child of the navigator) and gives
    // it the focus, so that its keys (Escape) reach it.
    void insertEntry(AppRouteEntry *entry);
    // The layer where toasts go: the navigator itself, above every entry.
    QWidget *overlay() { return this; }
    QList<AppRouteEntry *> entries() const;

Q_SIGNALS:
    void layersChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Escape from a view under the layers closes the top one.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class AppRouteEntry;
    // After a layer closed: the focus goes back to the layer now on top.
    void returnFocus(QWidget *before);

    QPointer<QWidget> m_home;
};

// The route entry that holds the view, or null when the view is on no route.
AppRouteEntry *appRouteEntryOf(const QWidget *view);
// Closes the route (page or modal) that shows `view`, with `result`.
// Returns false when `view` is on no route.
bool popAppRoute(const QWidget *view, const QVariant &result = {});

// Waits until a route completes and returns its value (invalid when dismissed).
QCoro::Task<QVariant> awaitRouteCompletion(std::shared_ptr<AppRouteCompletion> completion);

// The root message area: it shows standard snack bars over its content.
class AppMessenger : public QWidget {
    Q_OBJECT
public:
    explicit AppMessenger(QWidget *parent = nullptr);
    void setContent(QWidget *content);
    void showSnackBar(const QString &text, int durationMs = 4000);
    void hideCurrentSnackBar();
    QWidget *currentSnackBar() const { return m_snackBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSnackBar();
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_snackBar;
};
