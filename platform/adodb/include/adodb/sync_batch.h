#pragma once
// Files written by many SaveToFile / FetchBlobToFile calls reaching the disk
// together: while a batch is open on a thread, those calls on that thread
// still replace their targets whole for readers but leave the flush to the
// batch, which makes them last at Sync.
//
// A batch that names at Sync goes further: each file waits under its hidden
// temporary name until Sync has put the contents of all on the disk, and only
// then takes its name, so a crash at any moment leaves no file under its
// name whose content has not reached the disk (an old file keeps its old
// content). Meanwhile the files are not there under their names.
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace adodb {

class SyncBatch {
public:
    // root: the folder the batch writes below; the folders between a written
    // file and root are synced as well (made by the writer, their entries
    // must last too). A batch opened while another is open on the thread
    // joins it: its Sync does nothing and the outer one syncs all.
    enum class Naming { AtWrite, AtSync };
    explicit SyncBatch(std::string root = "", Naming naming = Naming::AtWrite);
    ~SyncBatch();  // syncs what is still pending
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // Every file written so far and the folders that hold them; false when
    // one could not be synced (the data may not be on disk).
    bool Sync();

    // The open batch of this thread that takes a file written there, or null.
    static SyncBatch* Current();
    void Add(const std::string& path);
    // The same for a file known to lie on the file system device.
    void Add(const std::string& path, dev_t device);
    bool NamesAtSync() const { return naming_ == Naming::AtSync; }
    // A file of a batch that names at Sync: written whole at tmp, to be
    // renamed to path (replace: over whatever is there; else only where
    // nothing is) once the contents are on the disk.
    void AddPending(const std::string& tmp, const std::string& path, bool replace, dev_t device);
    // The same for a file without a name, open at fd, which the batch takes
    // over. So many held open that the process might run out of descriptors
    // make the batch sync and name those it has at once.
    void AddPending(int fd, const std::string& path, bool replace, dev_t device);
    // The folder dir opened once for the batch (closed when it ends), for
    // names looked up in it without walking the whole path each time; -1
    // when it cannot be opened.
    int FolderFd(const std::string& dir);
    // Tells this batch from any other of the process, also one made later at
    // the same address.
    unsigned long long Serial() const { return serial_; }

private:
    std::string root_;
    SyncBatch* outer_;
    unsigned long long serial_;
    // The root's file system, open since the batch began: one syncfs of it
    // writes all its files and folders and reports any write error it met
    // since then. Files elsewhere are synced one by one.
    int rootFs_ = -1;
    dev_t rootDevice_ = 0;
    bool rootWritten_ = false;
    Naming naming_;
    std::vector<std::string> files_;
    std::set<std::string> folders_;
    struct Pending {
        std::string tmp, path;
        bool replace;
        int fd = -1;  // a nameless file, linked to path; else tmp is renamed
        int folder = -1;  // the open folder of path, or -1
        std::string base;
        bool onRoot = false;  // on the root's file system: its name lasts by a syncfs
    };
    std::map<std::string, int> folderFds_;
    std::vector<Pending> pending_;
    size_t openPending_ = 0;
    size_t openLimit_ = 0;
    // Files not on the root's file system held open: each synced by its descriptor.
    std::vector<int> openFiles_;
    // A Sync made for want of descriptors that failed, told by the next one.
    bool failedEarlier_ = false;
    void addFolders(const std::string& path);
    // A file on the device lasts by the root's syncfs.
    bool onRootFs(dev_t device) const { return rootFs_ >= 0 && device == rootDevice_; }
    bool publish();
    static bool name(const Pending& p);
};

}  // namespace adodb
