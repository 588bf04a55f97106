#pragma once
// Files written by many SaveToFile / FetchBlobToFile calls reaching the disk
// together: while a batch is open on a thread, those calls on that thread
// still replace their targets whole for readers but leave the flush to the
// batch, which syncs every file, then every folder that holds one, at Sync.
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

    // Every file written so far, then their folders; false when one could
    // not be synced (the data may not be on disk).
    bool Sync();

    // The open batch of this thread that takes a file written there, or null.
    static SyncBatch* Current();
    void Add(const std::string& path);

private:
    std::string root_;
    SyncBatch* outer_;
    std::vector<std::string> files_;
    std::set<std::string> folders_;
};

}  // namespace adodb
