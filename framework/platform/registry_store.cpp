/*
 * Keeps a tree of keys and values for each file-backed root in a file of its own, and answers one
 * root from MIME type lookups instead. A call that reads or changes a key finds its Store, takes
 * that store's mutex and refreshes the tree, which is parsed again only when the file's stat data
 * or a change counter shared between processes differs. Changes run through Store::modify, which
 * takes a lock file, refreshes, edits the tree and replaces the whole file by a rename. Handles
 * cache a node pointer that holds only while the store's generation stays the same.
 */
#include "framework/core/c_string.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations_internal.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/registry_store_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The store file: the eight bytes "CVREGST1", then the root node. A node is its name, its values and
// its subkeys; a value is its name, type and data. All numbers are 32-bit little-endian; a name is a
// count of UTF-16 units and the units, little-endian.
//
//   node  := name u32:value_count value* u32:subkey_count node*
//   value := name u32:type u32:size byte[size]
//   name  := u32:units u16[units]

namespace registry_store {
namespace {

    constexpr char MAGIC[8] = { 'C', 'V', 'R', 'E', 'G', 'S', 'T', '1' };

    // Indexed by the root's number, the predefined key minus 0x80000000: 0x80000001 gives slot 1.
    // Slot 0 is null because the classes view has no file, and root_number refuses 4, so neither
    // null is joined to a path.
    constexpr const char* ROOT_FILE_NAMES[7] = { nullptr, "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
        "HKEY_USERS", nullptr, "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA" };

    // ---- Serialising ----

    void put_u32(std::string& out, uint32_t value)
    {
        // Shifting makes the byte order the same on every host: 0x01020304 is written as 04 03 02
        // 01.
        char bytes[4] = { char(value), char(value >> 8), char(value >> 16), char(value >> 24) };
        out.append(bytes, 4);
    }

    void put_name(std::string& out, const std::u16string& name)
    {
        // The count is in units, not bytes: "AB" becomes 02 00 00 00, then 41 00 42 00.
        put_u32(out, uint32_t(name.size()));
        for (char16_t unit : name) {
            out.push_back(char(unit & 0xFF));
            out.push_back(char(unit >> 8));
        }
    }

    // Writes the names as spelled, not the folded map keys, since read_node builds the keys again
    // by folding. A node with no name, values or subkeys takes 12 bytes, three zero counts, so an
    // empty store is a file of 20 bytes with the magic.
    void put_node(std::string& out, const Node& node)
    {
        put_name(out, node.name);
        put_u32(out, uint32_t(node.values.size()));
        for (const auto& [key, value] : node.values) {
            put_name(out, value.name);
            put_u32(out, value.type);
            put_u32(out, uint32_t(value.data.size()));
            out.append(value.data);
        }
        put_u32(out, uint32_t(node.children.size()));
        for (const auto& [key, child] : node.children)
            put_node(out, *child);
    }

    // Reads with every length checked against what is left; any fault makes the whole file damaged.
    class Reader {
    public:
        Reader(const std::string& bytes)
            : m_bytes(bytes)
        {
        }
        bool u32(uint32_t& value)
        {
            // Compares against what is left rather than adding to m_at, so a huge length in the
            // file cannot overflow the sum.
            if (m_bytes.size() - m_at < 4)
                return false;
            // The bytes are read as unsigned: a signed char of 0xFF would widen to 0xFFFFFFFF and
            // spoil the bits of the other three.
            const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_at);
            value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            m_at += 4;
            return true;
        }
        bool name(std::u16string& out, size_t units_max)
        {
            uint32_t units = 0;
            // Halving what is left avoids doubling a count taken from the file. With 7 bytes left,
            // 3 units pass and 4 are refused. The test comes before the resize, so a damaged count
            // cannot cause a large allocation.
            if (!u32(units) || units > units_max || (m_bytes.size() - m_at) / 2 < units)
                return false;
            out.resize(units);
            for (uint32_t i = 0; i < units; ++i) {
                out[i] = char16_t(uint8_t(m_bytes[m_at]) | uint8_t(m_bytes[m_at + 1]) << 8);
                // A zero unit is damage here because components_of and value_set refuse such names
                // before they can be stored.
                if (out[i] == 0)
                    return false;
                m_at += 2;
            }
            return true;
        }
        bool bytes(std::string& out, uint32_t size)
        {
            if (m_bytes.size() - m_at < size)
                return false;
            out.assign(m_bytes, m_at, size);
            m_at += size;
            return true;
        }
        size_t left() const { return m_bytes.size() - m_at; }

    private:
        // A reference, so the string must outlive the reader; store_parse keeps it in a local for
        // that reason.
        const std::string& m_bytes;
        // Stays at or below the size of the bytes, because each step forward follows a check. The
        // subtractions in the other methods rely on this: past the end they would wrap to a huge
        // unsigned number.
        size_t m_at = 0;
    };

    // Fills node from the reader's position and calls itself for the subkeys. On failure the node
    // is left half filled, so the caller has to throw the tree away, as refresh does.
    bool read_node(Reader& reader, Node& node, size_t depth)
    {
        // The root has depth 0 and must have an empty name, hence the limit of 0 units. The depth
        // limit bounds the recursion on a damaged file and matches key_open: a key with n
        // components is at depth n.
        if (depth > KEY_DEPTH_MAX || !reader.name(node.name, depth == 0 ? 0 : KEY_NAME_UNITS_MAX))
            return false;
        if (depth > 0 && node.name.empty())
            return false;
        uint32_t count = 0;
        // Each value takes at least 12 bytes and each node 12, so a count beyond that is damage.
        if (!reader.u32(count) || count > reader.left() / 12)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            Value value;
            uint32_t size = 0;
            if (!reader.name(value.name, VALUE_NAME_UNITS_MAX) || !reader.u32(value.type) || !reader.u32(size)
                || size > VALUE_BYTES_MAX || !reader.bytes(value.data, size))
                return false;
            // Keys are folded, so "Run" and "RUN" in one node collide. The second emplace then
            // inserts nothing, and the file counts as damaged rather than losing one of the values
            // silently.
            if (!node.values.emplace(folded(value.name), std::move(value)).second)
                return false;
        }
        if (!reader.u32(count) || count > reader.left() / 12)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto child = std::make_unique<Node>();
            if (!read_node(reader, *child, depth + 1))
                return false;
            // The key is made in its own statement, before child is moved into the map.
            std::u16string key = folded(child->name);
            if (!node.children.emplace(std::move(key), std::move(child)).second)
                return false;
        }
        return true;
    }

} // namespace

bool store_parse(const std::string& bytes, Node& root)
{
    if (bytes.size() < sizeof MAGIC || memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return false;
    std::string body = bytes.substr(sizeof MAGIC);
    Reader reader(body);
    // Bytes left over after the root node also make the file damaged, so a file has to end exactly
    // where its counts say.
    return read_node(reader, root, 0) && reader.left() == 0;
}

std::string store_serialise(const Node& root)
{
    std::string bytes(MAGIC, sizeof MAGIC);
    put_node(bytes, root);
    return bytes;
}

namespace {

    bool is_ours(const struct stat& info, bool directory)
    {
        // With the result of an lstat a symbolic link is neither a directory nor a regular file
        // here, so it is refused whatever it points to.
        return (directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) && info.st_uid == geteuid();
    }

    // What refresh compares to tell whether the file is still the one it parsed. A rename normally
    // brings a new inode, but inode numbers are reused and timestamps can be coarse, so the shared
    // counter is compared too. Two default signatures are equal, which lets a missing file count
    // as unchanged.
    struct Signature {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified = {};
        timespec changed = {};
        uint64_t generation = 0;

        bool operator==(const Signature& other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode
                && size == other.size && modified.tv_sec == other.modified.tv_sec
                && modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec
                && changed.tv_nsec == other.changed.tv_nsec && generation == other.generation;
        }
    };

    Signature signature_of(const struct stat& info)
    {
        // The generation stays 0 here, because a stat knows nothing of the counter; callers fill
        // it in before they compare or keep the signature.
        Signature signature;
        signature.exists = true;
        signature.device = info.st_dev;
        signature.inode = info.st_ino;
        signature.size = info.st_size;
        signature.modified = info.st_mtim;
        signature.changed = info.st_ctim;
        return signature;
    }

} // namespace

// One root's file, its parsed tree and the lock file with the shared change counter.
class Store {
public:
    Store(std::string directory, std::string name)
        : m_directory(std::move(directory))
        , m_path(m_directory + "/" + name)
        , m_lock_path(m_path + ".lock")
    {
    }
    ~Store()
    {
        if (m_counter)
            munmap(m_counter, sizeof(uint64_t));
        if (m_lock_fd >= 0)
            ::close(m_lock_fd);
    }

    // Taken by the callers, not by the methods of this class. It is not recursive, and key_open
    // calls refresh and then modify under one lock, so neither of them may lock it again.
    std::mutex& mutex() { return m_mutex; }
    // Changes whenever nodes may have been freed or replaced. A node pointer taken earlier may be
    // followed only if this number is still the same.
    uint64_t generation() const { return m_generation; }

    // Brings the tree up to date with the file; the caller holds the mutex.
    uint32_t refresh()
    {
        // The result is ignored on purpose: without the lock file there is no counter and the stat
        // data alone has to show changes.
        lock_file_open(false);
        // The counter first: a write that lands after it is seen on the next refresh.
        const uint64_t generation = generation_read();
        Signature now;
        struct stat info;
        if (lstat(m_path.c_str(), &info) == 0) {
            now = signature_of(info);
        } else if (errno != ENOENT) {
            // An empty signature has exists false, so remember does not mark the result as loaded
            // and the next refresh tries the stat again.
            return remember(Signature(), last_error_from_errno(errno));
        }
        now.generation = generation;
        // The usual path: nothing changed, so the tree, the generation and the cached node
        // pointers stay valid. A remembered failure is returned the same way, without reading the
        // file again.
        if (m_loaded && now == m_signature)
            return m_status;
        // A file that does not exist is an empty store, not an error; it is first written when a
        // change succeeds.
        if (!now.exists)
            return replace_tree(std::make_unique<Node>(), now, ERROR_SUCCESS);
        if (!is_ours(info, false))
            return remember(now, ERROR_ACCESS_DENIED);
        if (info.st_size > off_t(STORE_FILE_BYTES_MAX))
            return remember(now, ERROR_REGISTRY_CORRUPT);
        // O_NOFOLLOW covers a link put in place after the lstat: the open then fails with ELOOP,
        // which is reported as access denied.
        int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT
                ? replace_tree(std::make_unique<Node>(), now, ERROR_SUCCESS)
                : remember(now, errno == ELOOP ? ERROR_ACCESS_DENIED : last_error_from_errno(errno));
        struct stat opened;
        std::string bytes;
        // The checks run again on the open descriptor, since the path may have come to name
        // another file after the lstat.
        bool read_ok = fstat(fd, &opened) == 0 && is_ours(opened, false);
        if (read_ok) {
            bytes.resize(size_t(opened.st_size));
            size_t done = 0;
            while (read_ok && done < bytes.size()) {
                ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                // A count of zero means the file ended before the size fstat gave. It is treated
                // as a failure, so a short buffer is not parsed.
                read_ok = n > 0;
                done += n > 0 ? size_t(n) : 0;
            }
        }
        ::close(fd);
        if (!read_ok)
            return remember(now, ERROR_ACCESS_DENIED);
        // The signature is the opened file's, so a replacement between the stat and the open is seen
        // on the next refresh.
        now = signature_of(opened);
        // Takes the counter value read at the start, not a fresh one. A fresh value could already
        // include a write whose content was not read here, and that write would then go unnoticed.
        now.generation = generation;
        auto tree = std::make_unique<Node>();
        if (!store_parse(bytes, *tree))
            return remember(now, ERROR_REGISTRY_CORRUPT);
        return replace_tree(std::move(tree), now, ERROR_SUCCESS);
    }

    const Node& tree() const { return *m_tree; }

    // Runs a change under the file lock on the newest tree and writes the result. change returns an
    // error code and sets changed when it altered the tree; it must leave the tree as it was on error.
    template <typename Change> uint32_t modify(Change change)
    {
        // The lock is on a file of its own because write replaces the store file by a rename: a
        // lock on the store file would stay with the old inode while other processes open the new
        // one.
        if (!lock_file_open(true))
            return last_error_get();
        while (flock(m_lock_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return last_error_from_errno(errno);
        }
        // Refreshing under the lock makes the change start from the latest written tree; with an
        // earlier tree, writing back would drop what another process stored in between. A damaged
        // or unreadable file gives an error here, so it is not overwritten.
        uint32_t result = refresh();
        bool changed = false;
        if (result == ERROR_SUCCESS)
            result = change(*m_tree, changed);
        // After an error nothing is written and the tree still counts as loaded. This is why
        // change must not leave a partial edit behind: memory would differ from the file without
        // refresh noticing. An unchanged tree skips the write as well.
        if (result == ERROR_SUCCESS && changed) {
            ++m_generation; // nodes may be gone: cached lookups start again
            result = write();
            if (result != ERROR_SUCCESS)
                m_loaded = false; // the file still holds the old tree: read it again next time
        }
        flock(m_lock_fd, LOCK_UN);
        return result;
    }

private:
    // Without a mapped counter the generation is a constant 0, which compares equal each time and
    // leaves the decision to the stat fields. The acquire load pairs with the release in write.
    uint64_t generation_read() const { return m_counter ? __atomic_load_n(m_counter, __ATOMIC_ACQUIRE) : 0; }

    // Records a failed refresh. The old tree is dropped so that no stale keys are served, and the
    // generation moves because its nodes are gone. If the file exists, the status holds until its
    // signature changes.
    uint32_t remember(const Signature& signature, uint32_t status)
    {
        m_tree = std::make_unique<Node>();
        ++m_generation;
        m_signature = signature;
        m_status = status;
        m_loaded = status != ERROR_SUCCESS && signature.exists;
        return status;
    }

    // Installs a good tree. Node pointers into the old one dangle from here on, so the generation
    // has to move with it.
    uint32_t replace_tree(std::unique_ptr<Node> tree, const Signature& signature, uint32_t status)
    {
        m_tree = std::move(tree);
        ++m_generation;
        m_signature = signature;
        m_status = status;
        m_loaded = true;
        return status;
    }

    // The folder and the lock file with its counter. Reading works without them (an unwritable home):
    // then only the stat tells of changes.
    bool lock_file_open(bool for_writing)
    {
        // A forked child shares its parent's open lock file, and with it the lock: it opens its own.
        if (m_lock_fd >= 0 && m_lock_owner != getpid()) {
            if (m_counter)
                munmap(m_counter, sizeof(uint64_t));
            m_counter = nullptr;
            ::close(m_lock_fd);
            m_lock_fd = -1;
            m_lock_tried = false;
        }
        if (m_lock_fd >= 0)
            return true;
        // A reader that failed once to open the lock file does not try again on each refresh; a
        // writer does, since it cannot go on without the lock.
        if (!for_writing && m_lock_tried)
            return false;
        if (!directory_ready(for_writing))
            return false; // tried again next time: the folder may come
        m_lock_tried = true;
        int fd = ::open(m_lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0 || !is_ours(info, false)) {
            last_error_set(fd < 0 && errno != ELOOP ? last_error_from_errno(errno) : ERROR_ACCESS_DENIED);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // The file is extended only when shorter than the counter. New bytes read as zero, so a
        // fresh counter starts at 0, and an existing count is kept.
        if (info.st_size < off_t(sizeof(uint64_t)) && ftruncate(fd, sizeof(uint64_t)) != 0) {
            last_error_set_from_errno();
            ::close(fd);
            return false;
        }
        void* map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // A failed mapping is not an error: the descriptor still serves for locking, and changes
        // are then noticed through the stat data alone.
        m_counter = map == MAP_FAILED ? nullptr : static_cast<uint64_t*>(map);
        m_lock_fd = fd;
        m_lock_owner = getpid();
        return true;
    }

    bool directory_ready(bool create)
    {
        struct stat info;
        if (create && lstat(m_directory.c_str(), &info) != 0 && errno == ENOENT) {
            // Creates the parent first, as the store folder lies inside it: for "/c/p/registry"
            // this is "/c/p".
            std::string parent = m_directory.substr(0, m_directory.rfind('/'));
            directory_create_wide(path_detail::wide_of_native(parent.data(), parent.size()));
        }
        return directory_private_ready(m_directory, create);
    }

    // Replaces the file as a whole. The new content goes to a temporary file in the same folder,
    // is synced, and then takes the store's name by a rename, so a reader opens either the old
    // file or the new one and not a half-written one. modify calls this with the file lock held.
    uint32_t write()
    {
        std::string bytes = store_serialise(*m_tree);
        std::string temporary;
        int fd = file_operations_detail::temp_file_beside_create(m_path, ".tmp", 0600, temporary);
        if (fd < 0)
            return last_error_from_errno(errno);
        size_t done = 0;
        bool ok = true;
        while (ok && done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? size_t(n) : 0;
        }
        // The error is taken before close and unlink, which may overwrite errno.
        uint32_t error = ok ? ERROR_SUCCESS : last_error_from_errno(errno);
        // The sync comes before the rename, so that the store's name does not pass to data that
        // has not reached the disk yet.
        if (ok && fsync(fd) != 0) {
            ok = false;
            error = last_error_from_errno(errno);
        }
        ::close(fd);
        if (ok && rename(temporary.c_str(), m_path.c_str()) != 0) {
            ok = false;
            error = last_error_from_errno(errno);
        }
        if (!ok) {
            unlink(temporary.c_str());
            return error == ERROR_SUCCESS ? ERROR_CANTWRITE : error;
        }
        // Raised only after the rename: a process that sees the new count will find the new file.
        // One that read the old count but already opened the new file just parses it once more.
        if (m_counter)
            __atomic_add_fetch(m_counter, 1, __ATOMIC_RELEASE);
        // The tree in memory is the file now; take its signature so the next read does not parse it.
        struct stat info;
        if (lstat(m_path.c_str(), &info) == 0) {
            m_signature = signature_of(info);
            // Read after the increment, so this store's own write does not look like a foreign
            // change at the next refresh.
            m_signature.generation = generation_read();
            m_status = ERROR_SUCCESS;
            m_loaded = true;
        } else {
            // The write itself succeeded, so the result is still success; without a signature the
            // next refresh has to read the file again.
            m_loaded = false;
        }
        return ERROR_SUCCESS;
    }

    std::mutex m_mutex;
    std::string m_directory;
    std::string m_path;
    std::string m_lock_path;
    int m_lock_fd = -1;
    // The process that opened m_lock_fd. A different getpid() shows that a fork took place since.
    pid_t m_lock_owner = 0;
    bool m_lock_tried = false;
    uint64_t* m_counter = nullptr;
    std::unique_ptr<Node> m_tree = std::make_unique<Node>();
    Signature m_signature;
    // The outcome that belongs to m_signature, returned again while the file is unchanged.
    uint32_t m_status = ERROR_SUCCESS;
    // False makes the next refresh look at the file even if the signature matches.
    bool m_loaded = false;
    // Local to this process and not written to the file; the counter shared between processes is
    // m_counter.
    uint64_t m_generation = 1;
};

namespace {

    // Stores by file path: a change of $XDG_CONFIG_HOME (as in tests) reaches a new store, and an old one
    // lives on for the handles still pointing at it.
    std::mutex g_stores_mutex;
    std::map<std::string, std::unique_ptr<Store>>& stores()
    {
        // Allocated once and not freed, so the Store pointers inside handles stay valid even while
        // static objects are destroyed at exit.
        static auto* map = new std::map<std::string, std::unique_ptr<Store>>();
        return *map;
    }

    Store* store_of_root(int32_t root)
    {
        std::string config;
        if (!path_detail::native_of(app_data_directory_get_wide(), config))
            return nullptr;
        std::string directory = config + "/Corvane/registry";
        std::string key = directory + "/" + ROOT_FILE_NAMES[root];
        // Guards the map only. It is released on return, before a caller takes the store's own
        // mutex, so the two are not held together.
        std::lock_guard<std::mutex> lock(g_stores_mutex);
        auto& map = stores();
        auto found = map.find(key);
        if (found == map.end())
            found = map.emplace(key, std::make_unique<Store>(directory, ROOT_FILE_NAMES[root])).first;
        return found->second.get();
    }

    int32_t root_number(HKEY key)
    {
        uintptr_t value = reinterpret_cast<uintptr_t>(key);
        // 0x80000002 gives 2. The gap at 0x80000004 has no file name. Other values, null included,
        // give -1 and are treated as handle pointers by the callers.
        if (value >= 0x80000000u && value <= 0x80000006u && value != 0x80000004u)
            return int32_t(value - 0x80000000u);
        return -1;
    }

    // Splits a subkey text at backslashes. A leading backslash, an empty component inside the text, a
    // zero unit or a component longer than the limit is refused; one trailing backslash is allowed.
    uint32_t components_of(const std::u16string& subkey, std::vector<std::u16string>& out)
    {
        if (!subkey.empty() && subkey[0] == u'\\')
            return ERROR_BAD_PATHNAME;
        // "A\B\" gives A and B: after B, start equals the size and the loop ends. "A\\B" with two
        // backslashes finds end equal to start and is refused. An empty text gives no components,
        // which names the key itself.
        size_t start = 0;
        while (start < subkey.size()) {
            size_t end = subkey.find(u'\\', start);
            if (end == std::u16string::npos)
                end = subkey.size();
            if (end == start)
                return ERROR_BAD_PATHNAME;
            std::u16string part = subkey.substr(start, end - start);
            // The same limits as in read_node. A longer name let through here would be written and
            // then make the whole file damaged at the next parse.
            if (part.size() > KEY_NAME_UNITS_MAX || part.find(u'\0') != std::u16string::npos)
                return ERROR_INVALID_PARAMETER;
            out.push_back(std::move(part));
            if (out.size() > KEY_DEPTH_MAX)
                return ERROR_INVALID_PARAMETER;
            start = end + 1;
        }
        return ERROR_SUCCESS;
    }

    // Walks down one component at a time by folded name, so letter case does not matter. With no
    // components it returns the root node.
    const Node* node_find(const Node& root, const std::vector<std::u16string>& components)
    {
        const Node* node = &root;
        for (const std::u16string& part : components) {
            auto found = node->children.find(folded(part));
            if (found == node->children.end())
                return nullptr;
            node = found->second.get();
        }
        return node;
    }

    Node* node_find_mutable(Node& root, const std::vector<std::u16string>& components)
    {
        return const_cast<Node*>(node_find(root, components));
    }

    // The node of an open key in a store whose mutex the caller holds, after a refresh.
    uint32_t locate(Handle& handle, const Node*& node)
    {
        uint32_t status = handle.store->refresh();
        if (status != ERROR_SUCCESS)
            return status;
        // The refresh above has to come first: it moves the generation if it replaced the tree,
        // and only then does an equal number prove that the cached pointer is still good.
        if (handle.node && handle.node_generation == handle.store->generation()) {
            node = handle.node;
            return ERROR_SUCCESS;
        }
        node = node_find(handle.store->tree(), handle.components);
        // The handle was opened on an existing key, so a failed lookup means that the key has been
        // removed since.
        if (!node)
            return ERROR_KEY_DELETED;
        handle.node = node;
        handle.node_generation = handle.store->generation();
        return ERROR_SUCCESS;
    }

    // A handle for a key of a root: the root itself for a root handle.
    Handle root_handle(int32_t root)
    {
        Handle handle;
        handle.root = root;
        // A null store stands for the classes view, which callers test before they lock anything.
        handle.store = root == 0 ? nullptr : store_of_root(root);
        return handle;
    }

    // The classes view: which keys exist, and their one value.
    bool classes_key_exists(const std::vector<std::u16string>& components, std::u16string* description)
    {
        if (components.empty()) {
            if (description)
                description->clear();
            return true;
        }
        if (components.size() != 1)
            return false;
        std::u16string text;
        const std::u16string& name = components[0];
        // Names with a leading dot are looked up as file extensions, others as MIME types. Reading
        // name[0] relies on components_of refusing empty components.
        bool found = name[0] == u'.' ? mime_type_of_extension(name, text) : mime_type_comment(name, text);
        if (description)
            *description = text;
        return found;
    }

} // namespace

// Makes the key used in both maps of a node: upper case, so names differing only in case meet in
// one entry. The spelling given by the user is kept in the node's or value's own name.
std::u16string folded(const std::u16string& name)
{
    std::u16string out = name;
    if (!out.empty())
        wcstr_to_upper(out.data(), int(out.size()));
    return out;
}

bool is_root(HKEY key)
{
    return root_number(key) >= 0;
}

// Opens or creates a key and allocates the handle, which the caller gives back through key_close.
// out stays null on failure. An empty subkey opens the parent key again with the new access bits.
uint32_t key_open(
    HKEY parent, const std::u16string& subkey, bool create, uint32_t access, HKEY& out, bool& created)
{
    out = nullptr;
    created = false;
    if (!parent)
        return ERROR_INVALID_HANDLE;
    int32_t root = root_number(parent);
    Handle base = root >= 0 ? root_handle(root) : *parent;
    // Keeps a root whose folder could not be worked out apart from root 0, where a null store is
    // expected.
    if (root >= 0 && root != 0 && !base.store)
        return ERROR_PATH_NOT_FOUND;
    std::vector<std::u16string> parts;
    if (uint32_t error = components_of(subkey, parts); error != ERROR_SUCCESS)
        return error;
    std::vector<std::u16string> components = base.components;
    components.insert(components.end(), parts.begin(), parts.end());
    // components_of limits the subkey alone; the joined path needs its own check, or a deep parent
    // plus a subkey could pass the depth read_node accepts.
    if (components.size() > KEY_DEPTH_MAX)
        return ERROR_INVALID_PARAMETER;

    // The classes view is read-only: creating an entry that exists is a plain open with created
    // left false, and creating a missing one is denied.
    if (!base.store) {
        if (!classes_key_exists(components, nullptr))
            return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    } else {
        Store& store = *base.store;
        std::lock_guard<std::mutex> lock(store.mutex());
        uint32_t status = store.refresh();
        if (status != ERROR_SUCCESS)
            return status;
        // The parent must still exist, as an open key that another process deleted cannot gain children.
        if (root < 0 && !node_find(store.tree(), base.components))
            return ERROR_KEY_DELETED;
        const Node* existing = node_find(store.tree(), components);
        if (!existing) {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            status = store.modify([&](Node& tree, bool& changed) {
                // Looks the parent up again, because modify refreshes under the file lock and may
                // have replaced the tree since the check above. Failing before the first insertion
                // leaves the tree untouched, as modify requires.
                Node* node = node_find_mutable(tree, base.components);
                if (!node)
                    return ERROR_KEY_DELETED;
                for (const std::u16string& part : parts) {
                    // Adds just the missing levels: with "A" present, "a\B\C" keeps A in its first
                    // spelling and adds B and C.
                    auto& slot = node->children[folded(part)];
                    if (!slot) {
                        slot = std::make_unique<Node>();
                        slot->name = part;
                        changed = true;
                    }
                    node = slot.get();
                }
                return ERROR_SUCCESS;
            });
            if (status != ERROR_SUCCESS)
                return status;
            created = true;
        }
    }
    auto* handle = new Handle();
    handle->root = base.root;
    handle->store = base.store;
    handle->components = std::move(components);
    handle->access = access;
    out = handle;
    return ERROR_SUCCESS;
}

void key_close(HKEY key)
{
    // Predefined roots are plain numbers, not allocated handles, so deleting one would free an
    // invalid pointer.
    if (key && !is_root(key))
        delete key;
}

uint32_t value_get(HKEY key, const std::u16string& name, uint32_t& type, std::string& data)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // A root has no lasting Handle, so a temporary one is made for the call. For an open key,
    // target refers to the caller's own handle, which lets locate store its cached node there.
    Handle handle = is_root(key) ? root_handle(root_number(key)) : Handle();
    Handle& target = is_root(key) ? handle : *key;
    if (!target.store) {
        std::u16string description;
        // A classes key has one value, the unnamed one. The top of the view exists but has no
        // value.
        if (!classes_key_exists(target.components, &description) || !name.empty()
            || target.components.empty())
            return ERROR_FILE_NOT_FOUND;
        // Stored as the system stores text: UTF-16 with its terminating zero.
        type = REG_SZ;
        // The size counts the final zero: a text of 3 units gives (3 + 1) * 2 = 8 bytes.
        data.assign(reinterpret_cast<const char*>(description.c_str()), (description.size() + 1) * 2);
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(target.store->mutex());
    const Node* node = nullptr;
    if (uint32_t status = locate(target, node); status != ERROR_SUCCESS)
        return status;
    auto found = node->values.find(folded(name));
    if (found == node->values.end())
        return ERROR_FILE_NOT_FOUND;
    // Type and data are copied out under the mutex, since a later change or refresh may free the
    // node.
    type = found->second.type;
    data = found->second.data;
    return ERROR_SUCCESS;
}

namespace {

    // A change to the key of a handle, under the store's mutex and file lock.
    template <typename Change> uint32_t key_modify(HKEY key, uint32_t access_needed, Change change)
    {
        if (!key)
            return ERROR_INVALID_HANDLE;
        Handle handle = is_root(key) ? root_handle(root_number(key)) : Handle();
        Handle& target = is_root(key) ? handle : *key;
        if (!target.store)
            return ERROR_ACCESS_DENIED;
        // All needed bits must be present: for 0x2, an access of 0x1 is refused and 0x3 passes.
        // Roots carry no access bits and skip the test.
        if (!is_root(key) && (target.access & access_needed) != access_needed)
            return ERROR_ACCESS_DENIED;
        std::lock_guard<std::mutex> lock(target.store->mutex());
        // The node is searched from the tree that modify hands over, not taken from the handle's
        // cache, as the refresh inside modify may have replaced the nodes.
        return target.store->modify([&](Node& tree, bool& changed) {
            Node* node = node_find_mutable(tree, target.components);
            return node ? change(*node, changed) : ERROR_KEY_DELETED;
        });
    }

    constexpr uint32_t KEY_SET_VALUE = 0x2;

} // namespace

uint32_t value_set(HKEY key, const std::u16string& name, uint32_t type, const void* data, size_t size)
{
    // Checked before any lock is taken. The name and size limits are those read_node applies,
    // since one value beyond them would make the whole file unreadable.
    if (name.size() > VALUE_NAME_UNITS_MAX || name.find(u'\0') != std::u16string::npos
        || size > VALUE_BYTES_MAX || (size > 0 && !data))
        return ERROR_INVALID_PARAMETER;
    return key_modify(key, KEY_SET_VALUE, [&](Node& node, bool& changed) {
        // try_emplace leaves an existing entry in place, so only its type and data are replaced
        // below. The empty name is valid and addresses the key's unnamed value.
        auto [slot, inserted] = node.values.try_emplace(folded(name));
        if (inserted)
            slot->second.name = name; // a value keeps the letter case it was first written with
        slot->second.type = type;
        slot->second.data.assign(static_cast<const char*>(data), size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

uint32_t value_delete(HKEY key, const std::u16string& name)
{
    return key_modify(key, KEY_SET_VALUE, [&](Node& node, bool& changed) {
        // A missing value returns before changed is set, so the file is not rewritten.
        if (node.values.erase(folded(name)) == 0)
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

uint32_t subkeys_get(HKEY key, std::vector<std::u16string>& names)
{
    names.clear();
    if (!key)
        return ERROR_INVALID_HANDLE;
    Handle handle = is_root(key) ? root_handle(root_number(key)) : Handle();
    Handle& target = is_root(key) ? handle : *key;
    if (!target.store)
        return ERROR_SUCCESS; // the classes view is not listed
    std::lock_guard<std::mutex> lock(target.store->mutex());
    const Node* node = nullptr;
    if (uint32_t status = locate(target, node); status != ERROR_SUCCESS)
        return status;
    for (const auto& [folded_name, child] : node->children)
        names.push_back(child->name);
    return ERROR_SUCCESS;
}

uint32_t info_get(HKEY key, uint32_t& subkeys, uint32_t& values)
{
    subkeys = 0;
    values = 0;
    if (!key)
        return ERROR_INVALID_HANDLE;
    Handle handle = is_root(key) ? root_handle(root_number(key)) : Handle();
    Handle& target = is_root(key) ? handle : *key;
    if (!target.store) {
        values = target.components.empty() ? 0 : 1;
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(target.store->mutex());
    const Node* node = nullptr;
    if (uint32_t status = locate(target, node); status != ERROR_SUCCESS)
        return status;
    subkeys = uint32_t(node->children.size());
    values = uint32_t(node->values.size());
    return ERROR_SUCCESS;
}

uint32_t key_delete(HKEY parent, const std::u16string& subkey, bool only_when_empty)
{
    std::vector<std::u16string> parts;
    if (subkey.empty())
        return ERROR_INVALID_PARAMETER;
    if (uint32_t error = components_of(subkey, parts); error != ERROR_SUCCESS)
        return error;
    return key_modify(parent, 0, [&](Node& node, bool& changed) {
        Node* holder = &node;
        for (size_t i = 0; i + 1 < parts.size() && holder; ++i) {
            auto found = holder->children.find(folded(parts[i]));
            holder = found == holder->children.end() ? nullptr : found->second.get();
        }
        if (!holder)
            return ERROR_FILE_NOT_FOUND;
        auto found = holder->children.find(folded(parts.back()));
        if (found == holder->children.end())
            return ERROR_FILE_NOT_FOUND;
        if (only_when_empty && (!found->second->children.empty() || !found->second->values.empty()))
            return ERROR_DIR_NOT_EMPTY;
        holder->children.erase(found);
        changed = true;
        return ERROR_SUCCESS;
    });
}

} // namespace registry_store
