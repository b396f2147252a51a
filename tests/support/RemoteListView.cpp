#include "tests/support/RemoteListView.h"

#include <commctrl.h>

namespace {

// An LVITEMA followed by its text buffer, in the list's process.
class RemoteItem {
  public:
    explicit RemoteItem(HWND list) {
        DWORD processId = 0;
        GetWindowThreadProcessId(list, &processId);
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                processId);
        if (m_process != nullptr)
            m_memory = static_cast<char*>(VirtualAllocEx(m_process, nullptr, kSize,
                                                         MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    RemoteItem(const RemoteItem&) = delete;
    RemoteItem& operator=(const RemoteItem&) = delete;
    ~RemoteItem() {
        if (m_memory != nullptr)
            VirtualFreeEx(m_process, m_memory, 0, MEM_RELEASE);
        if (m_process != nullptr)
            CloseHandle(m_process);
    }

    bool Ready() const { return m_memory != nullptr; }

    std::string Text(HWND list, int row, int column) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = m_memory + sizeof item;
        item.cchTextMax = kTextSize;
        char text[kTextSize] = "";
        if (!WriteProcessMemory(m_process, m_memory, &item, sizeof item, nullptr))
            return {};
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(m_memory));
        if (!ReadProcessMemory(m_process, m_memory + sizeof item, text, sizeof text, nullptr))
            return {};
        text[kTextSize - 1] = '\0';
        return text;
    }

  private:
    static constexpr int kTextSize = 260;
    static constexpr SIZE_T kSize = sizeof(LVITEMA) + kTextSize;
    HANDLE m_process = nullptr;
    char* m_memory = nullptr;
};

} // namespace

std::vector<ListRow> ReadListRows(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    RemoteItem item(list);
    if (list == nullptr || !item.Ready())
        return {};
    // Neither message carries a pointer.
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<ListRow> result(rows > 0 ? rows : 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            result[row].push_back(item.Text(list, row, column));
    return result;
}
