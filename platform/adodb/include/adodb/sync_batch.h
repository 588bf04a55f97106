#pragma once
// Files written by many SaveToFile / FetchBlobToFile calls reaching the disk
// together: while a batch is open on a thread, those calls on that thread
// still replace their targets whole for readers but leave the flush to the
// batch, which makes them last at Sync.
#include <sys/types.h>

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
    explicit SyncBatch(std::string root = "");
    ~SyncBatch();  // syncs what is still pending
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // Every file written so far and the folders that hold them; false when
    // one could not be synced (the data may not be on disk).
    bool Sync();

    // The open batch of this thread that takes a file written there, or null.
    static SyncBatch* Current();
    void Add(const std::string& path);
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
    std::vector<std::string> files_;
    std::set<std::string> folders_;
};

}  // namespace adodb
