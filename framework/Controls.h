// Wrappers of the standard controls and the list view. Each wraps a control
// that the dialog's data exchange attached (DDX_Control); none owns its window.
// Every method is one message to the control, named beside it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "framework/Window.h"

class CButton : public CWnd {
  public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CEdit : public CWnd {};

class CComboBox : public CWnd {
  public:
    // Results are item positions, or CB_ERR.
    int AddString(const char* text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, const char* text) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(int index) {
        return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
    }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // Selecting from code sends no selection-change notification.
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
};

class CListCtrl : public CWnd {
  public:
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    DWORD SetExtendedStyle(DWORD styles) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, styles));
    }
    // LVM_INSERTCOLUMN; the new column's index or -1.
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    // LVM_INSERTITEM with LVIF_TEXT; the new row's index or -1.
    int InsertItem(int row, const char* text);
    // LVM_SETITEM with the given mask (LVIF_TEXT, LVIF_PARAM); FALSE, and no
    // change, for a row that does not exist.
    BOOL SetItem(int row, int column, UINT mask, const char* text, LPARAM data);
    BOOL SetItemText(int row, int column, const char* text) {
        return SetItem(row, column, LVIF_TEXT, text, 0);
    }
    BOOL SetItemData(int row, DWORD_PTR data) {
        return SetItem(row, 0, LVIF_PARAM, nullptr, static_cast<LPARAM>(data));
    }
    // LVM_GETITEM with LVIF_PARAM; 0 for a row that does not exist.
    DWORD_PTR GetItemData(int row) const;
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    BOOL DeleteItem(int row) {
        return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(row)));
    }
    // LVM_ENSUREVISIBLE: scrolls until the row is in view, wholly unless
    // partialOK.
    BOOL EnsureVisible(int row, BOOL partialOK) {
        return static_cast<BOOL>(
            SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), partialOK));
    }
};
