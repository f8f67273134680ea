#pragma once
// Owning pointers for GLib memory. GObjectPtr<T> adopts a reference you own
// (a *_new result); GObjectPtr<T>::ref(p) takes a new reference to a borrowed
// one. GCharPtr and GErrorPtr own g_free strings and GError.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace tavelmo {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted) : m_ptr(adopted) {}
    static GObjectPtr ref(T* borrowed) {
        if (borrowed) g_object_ref(borrowed);
        return GObjectPtr(borrowed);
    }
    GObjectPtr(const GObjectPtr& other) : m_ptr(other.m_ptr) {
        if (m_ptr) g_object_ref(m_ptr);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~GObjectPtr() {
        if (m_ptr) g_object_unref(m_ptr);
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    T* release() { return std::exchange(m_ptr, nullptr); }
    void reset() { GObjectPtr().swap_with(*this); }

private:
    void swap_with(GObjectPtr& other) { std::swap(m_ptr, other.m_ptr); }
    T* m_ptr = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

struct GVariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

// A signal connection owned by an object: disconnects when destroyed, unless
// the instance has already gone (tracked through a weak pointer).
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : m_instance(instance), m_id(id) {
        if (m_instance) g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { take(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            take(other);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (m_instance) {
            g_signal_handler_disconnect(m_instance, m_id);
            g_object_remove_weak_pointer(G_OBJECT(m_instance), &m_instance);
            m_instance = nullptr;
        }
    }

private:
    void take(SignalConnection& other) {
        m_id = other.m_id;
        m_instance = other.m_instance;
        if (m_instance) {
            g_object_remove_weak_pointer(G_OBJECT(m_instance), &other.m_instance);
            g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
        }
        other.m_instance = nullptr;
    }
    gpointer m_instance = nullptr;
    gulong m_id = 0;
};

// connect(instance, "signal", callback, owner): the callback is a captureless
// function whose last parameter is the owner pointer.
template <typename Fn, typename Owner>
SignalConnection connect(gpointer instance, const char* signal, Fn callback, Owner* owner) {
    gulong id = g_signal_connect(instance, signal, G_CALLBACK(+callback), owner);
    return SignalConnection(instance, id);
}

}  // namespace tavelmo
