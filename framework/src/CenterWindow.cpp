#include "afxwin.h"

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT area = {};   // the window must stay inside this
    RECT centre = {}; // and is centred on this
    HWND hWndParent = nullptr;
    if (::GetWindowLong(m_hWnd, GWL_STYLE) & WS_CHILD) {
        hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &area);
        centre = area;
    } else {
        HWND hWndCenter = pAlternateOwner != nullptr ? pAlternateOwner->GetSafeHwnd() : ::GetWindow(m_hWnd, GW_OWNER);
        // An owner that is hidden or minimised gives no useful place.
        if (hWndCenter != nullptr && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter))) {
            hWndCenter = nullptr;
        }
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfo(::MonitorFromWindow(hWndCenter != nullptr ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST),
                         &monitor);
        area = monitor.rcWork;
        if (hWndCenter != nullptr) {
            ::GetWindowRect(hWndCenter, &centre);
        } else {
            centre = area;
        }
    }

    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    if (hWndParent != nullptr) {
        ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<POINT*>(&window), 2);
    }
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int left = (centre.left + centre.right) / 2 - width / 2;
    int top = (centre.top + centre.bottom) / 2 - height / 2;
    // Keep the whole window, and above all its caption, inside the area.
    if (left + width > area.right) {
        left = area.right - width;
    }
    if (left < area.left) {
        left = area.left;
    }
    if (top + height > area.bottom) {
        top = area.bottom - height;
    }
    if (top < area.top) {
        top = area.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
