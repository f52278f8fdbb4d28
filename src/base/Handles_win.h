// Owners of Win32 handles: GDI objects, device contexts, windows, kernel
// handles and locked memory blocks. Each releases what it holds when it
// goes out of scope, so that no path leaks a handle.
#pragma once

#include <windows.h>

#include <utility>

// One GDI object (bitmap, brush, ...), deleted with DeleteObject. It must
// not be selected into a device context when the owner lets it go.
template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : handle_(other.release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Deletes the object held and takes `handle` instead.
    void reset(Handle handle = nullptr) {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }
    // Gives the object up to the caller, who deletes it from now on.
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_ = nullptr;
};

using GdiBitmap = GdiObject<HBITMAP>;
using GdiBrush = GdiObject<HBRUSH>;
using GdiFont = GdiObject<HFONT>;
using GdiPen = GdiObject<HPEN>;

// The device context of a window's client area, from GetDC; released with
// ReleaseDC. Null when GetDC failed.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A device context made for the holder (a printer's, a memory one),
// deleted with DeleteDC. Null when there is none.
class OwnedDC {
public:
    explicit OwnedDC(HDC dc) : dc_(dc) {}
    ~OwnedDC() {
        if (dc_) DeleteDC(dc_);
    }
    OwnedDC(const OwnedDC&) = delete;
    OwnedDC& operator=(const OwnedDC&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_;
};

// A memory device context compatible with another. Null when it could not
// be made.
class MemoryDC : public OwnedDC {
public:
    explicit MemoryDC(HDC compatibleWith) : OwnedDC(CreateCompatibleDC(compatibleWith)) {}
};

// An object selected into a device context for a scope; the object it
// replaced is selected back at the end. Declared after the owners of the
// device context and of the object, so that it ends before them. A null
// object (one that could not be made) is not selected: the context keeps
// what it has.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~Selection() {
        if (*this) SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    // Selects another object of the same kind in its place (pens taking
    // turns, say); the end still brings back the one there before the first.
    void Select(HGDIOBJ object) {
        if (!object) return;
        const HGDIOBJ replaced = SelectObject(dc_, object);
        if (!*this) previous_ = replaced;
    }

    // False when no object could be selected.
    explicit operator bool() const { return previous_ && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The state of a device context (its selections, clipping, modes) saved
// for a scope, with SaveDC, and restored at the end. Declared after the
// owners of the objects that are selected meanwhile, so that it ends before
// them.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(dc ? SaveDC(dc) : 0) {}
    ~SavedDC() {
        if (saved_) RestoreDC(dc_, saved_);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// BeginPaint and EndPaint around the painting of one WM_PAINT.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintScope() { EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_ = {};
    HDC dc_ = nullptr;
};

// A window, destroyed with its holder unless the system destroyed it first
// (a tool-tip belongs to the top-level window, which destroys it before its
// children hear of their own end).
class OwnedWindow {
public:
    OwnedWindow() = default;
    ~OwnedWindow() { reset(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    HWND get() const { return window_; }
    // Destroys the window held (when it still exists) and takes `window`.
    void reset(HWND window = nullptr) {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        window_ = window;
    }

private:
    HWND window_ = nullptr;
};

// A kernel handle (a thread, an event, a file), closed with CloseHandle.
class KernelHandle {
public:
    KernelHandle() = default;
    ~KernelHandle() { reset(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE get() const { return handle_; }
    // Closes the handle held and takes `handle`.
    void reset(HANDLE handle = nullptr) {
        if (handle_) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A movable global block locked for a scope; null data when there is no
// block or it cannot be locked.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
    ~LockedBlock() {
        if (data_) GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    void* data() const { return data_; }

private:
    HGLOBAL block_;
    void* data_;
};
