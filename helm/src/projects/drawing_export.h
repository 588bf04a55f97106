#pragma once
// The drawing export: the latest drawings, documents, catalogue documents and
// exchanged files of chosen projects copied out of the database into one
// folder tree per project, with a drawing list and a detail list, reported
// through a progress interface so that it runs without a window.
//
// Every folder and file name made from a database name is reduced to one
// safe component first, so the whole tree stays below the export root; a
// second file of one run with a name already written gets "name (2).ext".
// Files are written beside their target and renamed over it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "win/datetime.h"

namespace adodb {
class SyncBatch;
}

namespace helm {

// What the export tells its window as it goes.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void StepIt() = 0;
    virtual void PumpMessages() = 0;
    virtual void Hide() = 0;
};

// Which date of a file the date filter compares.
enum class ExportDateColumn { Created = 0, Archived = 1, LastCheckIn = 2 };
// The relation of the date filter: up to the end of the first day, from the
// start of the first day, or from the first day to the end of the second.
enum class ExportDateRelation { Before = 0, After = 1, Between = 2 };

struct ExportFilter {
    bool useDate = false;
    ExportDateColumn column = ExportDateColumn::LastCheckIn;
    ExportDateRelation relation = ExportDateRelation::Before;
    win::DateTime first, second;  // only the dates count
    // The chosen specialty ids; allSpecialties (every row of the list
    // chosen) also keeps files without a specialty.
    std::vector<int> specialties;
    bool allSpecialties = false;
};

// The date condition on a column: " AND (<column> >= ? AND <column> < ?)"
// and the like with its bound values appended; "" when the filter is off.
std::string ExportDateCondition(const ExportFilter& filter, const std::string& column,
                                std::vector<win::DateTime>& values);

// File names of the export: a drawing "Name.ext" with \ / : * ? < > | and the
// double quote replaced by '_'; a document's name with \ / : removed; a folder
// part (project, organizer, specialty, catalogue) with its separators
// replaced by '_'. Control characters are dropped; a name left empty, "." or
// ".." becomes "_".
std::string ExportDrawingFileName(const std::string& name, const std::string& ext);
std::string ExportDocumentFileName(const std::string& name);
std::string ExportFolderPart(const std::string& name);

struct ExportCounters {
    int countDrawings = 0, countDocuments = 0, countExchange = 0;
    int foundDrawings = 0, foundDocuments = 0, foundExchange = 0;
    int savedDrawings = 0, savedDocuments = 0, savedCatalogueDocuments = 0, savedExchange = 0;
    int preCount() const { return countDrawings + countDocuments + countExchange; }
    int found() const { return foundDrawings + foundDocuments + foundExchange; }
    int written() const {
        return savedDrawings + savedDocuments + savedCatalogueDocuments + savedExchange;
    }
};

class DrawingExport {
public:
    DrawingExport(ExportFilter filter, ExportProgress& progress);
    ~DrawingExport();
    DrawingExport(const DrawingExport&) = delete;
    DrawingExport& operator=(const DrawingExport&) = delete;

    // Adds the pre-counts of the projects (no filters); always 1.
    int CountProjectFiles(const std::vector<int>& projectIds);
    // Clears the found and written counts and the lists of one run.
    void StartRun();

    // Exports each project under root (ending in '/'). false when the export
    // failed; the user has been told why (failure() holds the text).
    bool ExportProjects(const std::string& root, const std::vector<int>& projectIds);
    // Each organizer's projects under root/<first name>/.
    bool ExportByOrganizer(const std::string& root, const std::vector<int>& userIds);

    // The report of the run: found and written, and the files not written.
    std::string ReportText() const;

    ExportCounters m_counters;
    // Full paths of the files that could not be written.
    std::vector<std::string> m_failedFiles;
    // The projects left out because they are moved out: their contents are
    // in another catalog, and what this one keeps of them is no file.
    std::vector<std::string> m_movedOut;
    // The folder of the project being exported, kept after the run.
    std::string m_folder;
    // Why the last run failed; "" after a success.
    std::string m_failure;

private:
    struct Run;
    bool exportProject(const std::string& root, int projectId);
    bool selectFiles(int projectId);
    bool exportProjectFiles();
    bool exportDrawings();
    bool exportLibraryDocuments();
    bool exportCatalogueDocuments();
    bool exportExchangedFiles();
    bool WriteDrawingList(const std::string& folder, int projectId);
    // Lines are kept per project folder and written with the folder's files.
    void AppendDetailLine(const std::string& line);
    bool flushDetailList();
    // A folder of the export tree, made once per run.
    bool folder(const std::string& path);
    // The reference files beside an exported file, read on the run's connection.
    void writeXrefs(int fid, int version, const std::string& target, bool fromSource);
    static bool saveListFile(const std::string& path, const std::string& text);
    // A target name not yet written in this run: the name, or "stem (n).ext".
    std::string distinctTarget(const std::string& folder, const std::string& name);
    // Tells the user and ends the export as failed.
    bool fail(const std::string& message, const std::string& caption = "提示", unsigned icon = 0);
    bool serverDown();
    // The batch's files on disk, or the export fails.
    bool synced(adodb::SyncBatch& batch);
    // Whether the file's project keeps contents on a distributed server
    // (named in server, opened once per run; reachable false when it is not).
    // project: the file's project when known (asked once per run), else 0.
    bool contentServer(int fid, std::string& server, bool& reachable, int project = 0);
    bool readContent(const std::string& server, const std::string& table, const std::string& key1,
                     const std::string& key2, const std::string& column, int v1, int v2,
                     const std::string& path);

    ExportFilter m_filter;
    ExportProgress& m_progress;
    std::unique_ptr<Run> m_run;
    std::set<std::string> m_written;
    std::string m_detailPath;
    std::string m_detailText;
    bool m_detailDirty = false;
};

}  // namespace helm
