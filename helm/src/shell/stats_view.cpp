// The drawing statistics view under the project form: the current project's
// drawings in a grid, the count per paper size in the group box title, and
// the lines the project-information print takes from it.
#include <fcntl.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "admin/lookups.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "shell/helm_app.h"
#include "shell/stats_view.h"
#include "statistics/drawing_stats.h"
#include "win/files.h"
#include "win/gbk.h"

namespace helmapp {
namespace {

constexpr const char* kGroupTitle = "该项目相关统计";
constexpr const char* kRefused = "该项目相关统计,您不是该项目的创建人,无权查看该项目统计";

// A file of the user's private temp folder that no other user can open or
// replace, removed when this goes.
class PrivateTempFile {
public:
    PrivateTempFile() {
        std::string folder;
        if (helm::GetZTempPath(4096, folder) == 0) return;
        std::string pattern = folder + "ZunroXXXXXX";
        m_fd = ::mkstemp(pattern.data());
        if (m_fd >= 0) m_path = pattern;
    }
    ~PrivateTempFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    bool write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n < 0) return false;
            done += size_t(n);
        }
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t next = line.find('^', start);
        out.push_back(
            line.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) return out;
        start = next + 1;
    }
}

}  // namespace

CHelmView2::CHelmView2(CHelmDoc* doc) : CHelmPane(doc), m_pApp(&theApp) {}
CHelmView2::~CHelmView2() = default;

bool CHelmView2::Create(QWidget* parent) {
    QWidget* form = AttachForm(parent);
    m_group = std::make_unique<ui::Button>();
    m_group->Create(*this, IDC_GROUP_STATS, kGroupTitle, ui::BS_GROUPBOX);
    m_gridStats.Create(*this, IDC_GRID_STATS);
    m_gridStats.SetEditable(false);
    ForwardFormEvents(form, [this] { OnSize(); });
    OnSize();
    return true;
}

void CHelmView2::OnInitialUpdate() {
    Refresh();
    OnSize();
}

void CHelmView2::OnSize() {
    QWidget* form = widget();
    if (!form || !m_gridStats.IsWindow()) return;
    const int w = form->width(), h = form->height();
    m_group->MoveWindow({5, 5, 5 + std::max(0, w - 10), 5 + std::max(0, h - 10)});
    m_gridStats.MoveWindow({10, 20, 10 + std::max(0, w - 20), 20 + std::max(0, h - 30)});
    Invalidate();
}

void CHelmView2::setTitle(const std::string& title) {
    // The title kept for the print is the one shown, so a project without
    // drawings never prints the count of the project shown before it.
    m_strTitle = title;
    m_group->SetWindowText(title);
}

std::string CHelmView2::GroupTitle() const {
    return m_group ? m_group->GetWindowText() : std::string();
}

void CHelmView2::Refresh() {
    if (!m_gridStats.IsWindow()) return;
    const int project = m_pApp->m_nCurProjectId;
    // Read for no project too: a catalog that cannot be read is an outage,
    // never the refusal, whether a project is selected or not.
    const int row = helm::hasStatProjectRow(project);
    // The outage has its own message, and no refusal of an earlier project
    // stays beside it; the grid keeps the project it showed.
    if (row < 0) {
        setTitle(kGroupTitle);
        return;
    }
    if (row == 0) {
        // The refusal names a project; with none chosen (the tree's root)
        // there is nothing to refuse, only nothing to count.
        setTitle(project > 0 ? kRefused : kGroupTitle);
        m_gridStats.DeleteAllItems();
        m_gridStats.Refresh();
        return;
    }
    setTitle(kGroupTitle);
    const bool paperStyle = helm::IsDisPlayPaperSty() == 1;
    helm::DrawingStats stats;
    if (!helm::getDrawingStats(project, paperStyle, stats)) return;
    if (!stats.lines.empty()) setTitle(helm::DrawingStatTitle(stats));

    PrivateTempFile file;
    if (!file.ok()) return;
    std::string text = helm::DrawingStatHeader(paperStyle);
    for (const std::string& line : stats.lines) text += line + "\n";
    if (!file.write(text) || !loadGrid(file.path())) return;
    m_gridStats.SetColumnWidth(4, 35);
    m_gridStats.SetColumnWidth(13, 200);
    m_gridStats.Refresh();
}

bool CHelmView2::loadGrid(const std::string& path) {
    const auto text = win::ReadRegularFile(path);
    if (!text) return false;
    std::istringstream in(*text);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(fieldsOf(line));
    }
    if (rows.empty()) return false;
    ui::GridCtrl& g = m_gridStats;
    g.DeleteAllItems();
    const int cols = int(rows.front().size());
    g.SetColumnCount(cols);
    g.SetRowCount(int(rows.size()));
    g.SetFixedRowCount(1);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < cols && c < int(rows[r].size()); ++c) g.SetItemText(r, c, rows[r][c]);
    g.AutoSizeColumns();
    return true;
}

void CHelmView2::GetPrintLines(std::vector<std::string>& lines) const {
    lines.clear();
    lines.push_back("图档统计：" + m_strTitle);
    const ui::GridCtrl& g = m_gridStats;
    int creator = -1;
    for (int c = 0; c < g.GetColumnCount(); ++c)
        if (win::textEqualsNoCase(g.GetItemText(0, c), "创建者姓名")) {
            creator = c;
            break;
        }
    for (int r = 0; r < g.GetRowCount(); ++r) {
        std::string line;
        bool first = true;
        for (int c : {0, 1, 2, 4, creator}) {
            if (!first) line += "^^";
            first = false;
            line += g.GetItemText(r, c);
        }
        lines.push_back(line);
    }
}

}  // namespace helmapp
