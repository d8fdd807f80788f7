// The program as a whole process, each round a new one started and waited for:
//   - PlaylistJob/N: "tembrola -g -c library.qvp" without a display on a project of N songs (10,000,
//     100,000 and 1,000,000): open the project, generate a playlist of 1,000 songs, hand it to the media
//     player (a stand-in that ends at once, set through the project's options), save it (with its
//     backups, as a user's save makes them) and close;
//     each round also runs its two references on the same project file, side by side with it (their
//     order turning from round to round): "cp" of the file, the cost of reading and writing its bytes
//     once, and the same copy made by "dd" (bs=4M) with conv=fsync, which also waits until the copy is
//     on the disk, as the job's save must before it renames its new file into place;
//   - EmptyStart: the program started without a display and without a job, which says that it needs one
//     and ends, each round beside /bin/true, the cost of starting any process here (counters true_ms,
//     true_peak_mb and ratio_to_true, all from the rounds of the same repetition);
//   - VersionStart: "tembrola --version", which prints the version and ends, beside /bin/true in the
//     same way;
//   - PlaylistJobUnrated/10000: the playlist job on a project whose rows are all unrated and unpicked.
// Each child is started through peak_launcher, a small process that forks it, waits for it and reports
// its lifetime, its CPU time and its own peak resident memory; started straight from this benchmark, a
// child would read at least this benchmark's own peak (a process's peak is carried over its exec).
// Counters: cpu_ms, the child's CPU time (user and system); peak_mb, its own peak resident memory (at
// least the launcher's, about what /bin/true reads); cp_ms and synced_cp_ms, the references' times in the
// same rounds; ratio_to_cp and ratio_to_synced_cp, the job's time over each reference's, both from the
// rounds of the same repetition; cpu_to_cp and cpu_to_synced_cp, the same for CPU time;
// ms_per_1000_songs, the job's time per 1,000 songs (the same figure at every size is a cost that grows
// linearly).
// TEMBROLA_BENCH_PAUSE_MS=N waits N ms before every measured command of the job's rounds (see the
// figures below for why a virtual machine may need it); the counter pause_ms says that it did.
// With TEMBROLA_BENCH_LANDED naming another build of the program (the landed one, say), each job also
// runs with it, in a project, home and backups of its own (PlaylistJobLanded/N), so that both are
// measured side by side in one run:
//     TEMBROLA_BENCH_LANDED=/path/to/tembrola process_bench --benchmark_repetitions=5
//         --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Figures, this build beside the landed one (which synced the project file it had only read when it closed
// it after opening), median of 3 interleaved repetitions (each the mean of 5 rounds), the spread between
// repetitions (coefficient of variation) in brackets; an 8-core VM under a load of 6.6-7.4 (other builds),
// ext4, the files in the page cache:
//   songs      cp               job (wall)           job (CPU)   landed: job (wall)   landed (CPU)
//   10,000     36 ms [36%]      207 ms [19%]         169 ms      219 ms [15%]         196 ms
//   100,000    50 ms [17%]      598 ms [37%]         564 ms      400 ms [34%]         376 ms
//   1,000,000  131 ms [41%]     1,806 ms [29%]       1,395 ms    2,779 ms [14%]       2,538 ms
// The load slowed the copy as well (40 ms at 1,000,000 songs on the idle machine): the job there is 14
// copies' time in this run, job and copy side by side under the same load (26 on the idle machine before
// this change, below), far from three. Ten further
// alternating runs of both programs at 1,000,000 songs, under the same load: 1,485 ms [1,110-2,100]
// (1,090 ms of CPU) against 1,780 ms [1,100-2,320] (1,430 ms of CPU), cp 85 ms. The spread is as large as
// the difference at 10,000 and 100,000 songs. Per 1,000 songs the job costs 21, 6.0 and 1.8 ms: no more
// than linear (the fixed cost of a start dominates the small sizes).
// Beside a copy synced to the disk, which the job's save is the like of, at 1,000,000 songs (3 interleaved
// repetitions of 5 rounds, 8 cores, load under 3 and falling after a build): job 861 ms [785-905], 521 ms
// of CPU; cp 38 ms [37-41]; dd conv=fsync 166 ms [152-167]: 23 plain copies' time, 5.2 synced ones.
// The job's parts at 1,000,000 songs, the landed program under strace on a machine at load 3 (1,209 ms in
// all, 795 ms without strace): start 52 ms; opening, reading the rows and generating about 480 ms; the
// sync of the project file it had only read, 91 ms (each round starts from a fresh copy of the project,
// whose pages are not yet on the disk; that wait is gone in this build); writing the new file 106 ms;
// syncing it 205 ms; the old file kept as the backup under a second name and the series moved on 12 ms
// (deleting the oldest backup once the series holds twenty: up to 830 ms more under load); the backup of
// the state just saved, a copy, 32 ms; the check that the file holds what was saved 60 ms; closing and
// freeing the table 38 ms; the per-user data and the exit 21 ms. Its CPU time (perf): clearing the fresh
// pages of the block the rows' texts are copied into 30%, the faults taking them 15%, the copy itself 14%,
// reading the rows 10%, generating 7%, writing and copying files 9%. The saving side is one write, one
// sync and one copy, what durability and the backup of the state just saved need; what is left is the
// texts' copy into fresh memory.
// Measured before this change on the same 8-core VM otherwise idle (load under 1), median of 3
// interleaved repetitions of 5 rounds, min-max in brackets; "earlier" is the program before the check
// without a copy and the rows' texts in one block:
//   songs      cp               job (wall)               job (CPU)   earlier: job (wall)      earlier (CPU)
//   10,000     8 ms [8-9]       88 ms [80-127]           81 ms       81 ms [67-81]            70 ms
//   100,000    13 ms [12-13]    290 ms [229-299]         241 ms      310 ms [259-360]         282 ms
//   1,000,000  40 ms [38-41]    1,042 ms [724-1,082]     683 ms      1,942 ms [1,623-2,069]   1,698 ms
// At 1,000,000 songs that is 26 copies' time, peak 212 MB (the earlier program 343 MB); per 1,000 songs
// 8.8, 2.9 and 1.0 ms.
// With the rows, their texts and the generator's pass over the rows on large pages (blocks of 8 MiB and
// more), beside the program before that change, 5 interleaved repetitions of 5 rounds, 8 cores, load
// under 2, median (min-max) of the repetitions:
//   songs      cp          synced cp     job (wall)                job (CPU)        before: wall / CPU
//   10,000     8 ms        14 ms         82 ms                     80 ms            76 ms / 74 ms
//   100,000    12 ms       28 ms         233 ms                    198 ms           267 ms / 227 ms
//   1,000,000  38 ms       159 ms        1,119 ms [931-1,204]      731 ms [526-918] 1,158 ms / 823 ms
// At 1,000,000 songs: 30 copies' time, 7 synced ones; peak 212 MB; 1,950 page faults against 15,300
// before (8 alternating runs under perf stat: 478 ms of CPU against 573 ms).
// With the check after saving compared with the digest its save took (it reads 79 bytes of the file,
// not its 153 MB), the backup a clone where the file system shares blocks, and the Song Table holding
// 12 bytes a row until its rows are used, beside the program before (PlaylistJobLanded), 3 interleaved
// repetitions of 5 rounds, each round the job, cp and dd side by side; 8 cores under a load of 13-15
// (other helpers' builds), ext4, median (min-max) of the repetitions:
//   1,000,000 songs: job 3,162 ms (2,512-3,445), 2,097 ms of CPU, 6.2 synced copies' time (5.0-8.0);
//   before: 2,036 ms (1,358-2,648), 1,533 ms of CPU, 6.5 (2.9-7.3); cp 109 ms, dd conv=fsync 553 ms.
// Under this load the spread between repetitions (16-32%) hides any difference. Three alternating runs
// of each under perf stat: 1,452 ms of CPU (1,021-2,382) against 2,108 ms (2,093-2,388), 1,613 page
// faults against 1,616. Where the CPU time goes now (perf, one job): the backup's copy on ext4, which
// cannot share blocks (copy_file_range), 33%; writing the new file 28%; copying the rows' texts in and
// out 14%; clearing fresh pages 7%; the digest 1.3%. Each of the two writes of 153 MB into the page cache
// costs about what dd's whole copy does, so on ext4 the job stays above three synced copies' time; on
// XFS the backup is a clone whose blocks are the project file's (filefrag shows every extent shared).
// The project's player is allowed for the job's user before the rounds (as the window keeps it once
// asked): a project made in another home runs no program its user has not allowed, and without that
// every job ended with code 3.
// With the texts' fresh pages faulted in by three helper threads at most 12 MiB ahead of the copy,
// beside the program before (PlaylistJobLanded), 5 interleaved repetitions of 5 rounds, each round the
// job, cp and dd side by side; 8 cores under a load of 19-28 (other helpers' builds and tests), ext4,
// median (min-max) of the repetitions:
//   1,000,000 songs: job 2,813 ms (2,235-5,497), 2,002 ms of CPU, peak 212 MB, 5.1 synced copies' time
//   (3.8-6.2); before: 2,769 ms (2,076-6,099), 1,713 ms of CPU, peak 212 MB, 6.8 (5.4-11.7); dd
//   conv=fsync 584 and 428 ms, cp 324 and 142 ms in the same rounds (cv 42-46%: the load hides the job's
//   own difference). Three repetitions an hour before, load 16-28: 1,825 ms against 3,123 ms. Outside the
//   benchmark, 5 alternating runs under strace (load 13-19): opening, reading the rows and generating
//   562 ms against 751 ms (medians); the peak the same (217 MB under /usr/bin/time). Faulted in all at
//   once, the texts' block was backed while the file's pages were still mapped: peak 336 MB.
// Where the job's samples went before (perf, call graphs): reading the song table 71% (the texts' copy
// 59%, nearly all the kernel clearing fresh large pages), saving 15% (writing the record 9.5%, the backup
// of the state just saved 2.7%, deleting the oldest backup 1.5%), generating 7%. After: the helpers'
// clearing 42% (on other cores), the texts' copy 18%, the backup's copy 12.6% (its fresh page-cache
// pages), generating 10%, writing the record 4%.
// With the backup of the state just saved copied from the new file in a thread of its own while the
// new file's sync waits for the disk (it takes the newest backup's name once the project is replaced;
// a save that fails discards it), beside the program before (PlaylistJobLanded), 7 interleaved
// repetitions of 5 rounds, each round the job, cp and dd side by side, pinned to 2 of the 8 cores
// (taskset -c 6,7), the others under a load of 7.4-8.3 (other helpers' builds), ext4, median of the
// repetitions (mean in brackets):
//   1,000,000 songs: job 1,154 ms (1,406), 1,032 ms of CPU, 6.6 synced copies' time; before: 1,076 ms
//   (1,317), 784 ms of CPU, 5.3; dd conv=fsync 157 and 207 ms in the same rounds; cv 43% and 35%.
// A second run of 9 repetitions a quarter of an hour later (load 6.9-7.6): job 962 ms (990), 844 ms of
// CPU, 5.0 synced copies' time (mean 4.6); before: 1,147 ms (1,148), 952 ms of CPU, 4.9 (mean 5.2); dd
// 186 and 208 ms; cv 12% and 22%.
// The spread hides the difference, in the benchmark and outside it (two series of 12 and 10 alternating
// runs, load 7-10: 1.25 s against 1.58 s, then 1.96 s against 1.42 s). Where it shows is the save itself
// (strace of 4 alternating runs, load 8): the new file's sync takes 168-196 ms in both; from its start
// until the backup of the state saved is in place 229-264 ms (median 236) against 264-331 ms (274)
// before: the copy (30-100 ms into fresh page-cache pages) now runs during the sync, and what is left
// after it is moving the series on, where deleting the oldest of twenty 153 MB backups costs 40-55 ms
// (ext4 freeing the file's blocks: 40-44 ms, the same with its cached pages dropped first).
// Where the job's samples go now (perf, one job, load 8): clearing fresh large pages 33% (the helpers'
// prefault 15%, the texts' copy 11%, reading and generating 7%), writing the new file into the page
// cache 24%, the backup's copy 26% (now in its own thread, during the sync). On this VM a synced copy of
// the file takes 120-170 ms when the disk is quiet (write 25-50 ms, fsync 90-125 ms) and 340-730 ms
// beside other helpers' builds; the job's open alone (reading the rows and their texts into fresh
// memory, 460 ms in one run under strace) is already about three of them, so three synced copies' time is out
// of reach while the open takes fresh pages for the texts at the cost this hypervisor gives them.
// Each job now opens the project as the job before it saved it (one job, not measured, first saves the
// project as made), as a job run every night finds it, and every command starts with nothing of the
// round's earlier writes waiting for the disk. Before, each round put the made project back: every job
// then also found a project changed behind its back, pushed one more backup into the series (a second
// deletion of a 153 MB backup) and waited behind the write-back of the put-back copy. Under that earlier
// protocol, quiet machine, pinned to 2 cores: 698 ms, 4.0 synced copies' time (3 repetitions); with the
// disk settled first 709 ms, 4.4 (5 repetitions); under the new protocol, the program before: 3.9.
// What the usual job then spent most on (strace): before replacing the project, the backup of the file
// about to be replaced compared it with the newest backup byte for byte, 2 x 153 MB read through the
// page cache (150-270 ms; cmp of the two alone takes 155 ms here), to find what it nearly always finds:
// the newest backup is the copy the last save made. That copy now carries a mark (an extended attribute)
// of the state of the file it copies: device, inode, size, modification and change time; while the
// project keeps that state, and the backup its size and modification time, nothing is read. The change
// time cannot be set back, so a project rewritten in place with its time put back is still read and
// backed up. The oldest backup, deleted as the series moves on (45-50 ms for ext4 to free a 153 MB
// file), now takes a private name and is deleted in a thread of its own while the save goes on; the
// process waits for it as it exits.
// Figures, 1,000,000 songs, pinned to 2 of the 8 cores (taskset -c 6,7), ext4, the project and its
// backups in the page cache, median of the repetitions (each the mean of 5 rounds), cv in brackets:
//   this build alone, 5 interleaved repetitions, load 1-3: 462 ms [6%], 492 ms of CPU; dd conv=fsync
//   152 ms; 3.1 synced copies' time (mean 3.0).
//   beside the program before (TEMBROLA_BENCH_LANDED), 7 interleaved repetitions, load 6 falling to 2:
//   562 ms [18%], 586 ms of CPU, 3.2 synced copies' time; before: 696 ms [17%], 716 ms of CPU, 3.7;
//   dd 183 and 186 ms.
//   the same, 9 repetitions a minute later, load 1.2-1.5: 668 ms [17%], 668 ms of CPU, 3.7; before:
//   682 ms [10%], 756 ms of CPU, 3.8; dd 174 and 171 ms.
//   8 alternating runs outside the benchmark (each after dd, cp and sync, then dd again), load 2:
//   515 ms (440-800) against 625 ms (500-780); dd 185 and 180 ms; 2.8 against 3.5 synced copies.
// Then the project file the save replaces, 153 MB that the rename freed while the save waited (about 50
// ms), keeps a private second name through the rename and is deleted in a thread of its own as well.
// Beside the program before, 9 interleaved repetitions, load 1.2: 579 ms [23%], 653 ms of CPU, 3.8
// synced copies' time; before: 745 ms [12%], 790 ms of CPU, 4.4; dd 169 and 153 ms. 10 alternating
// runs outside the benchmark: 505 ms (420-820) against 595 ms (510-900); dd 200 ms; 2.5 against 3.0.
// The job's wall time swings with the cost of its fresh pages (the texts' block, the rows, and the new
// file's and the backup's page-cache pages: about 500 MB against dd's 153 MB), which on this VM depends
// on what ran before it; the CPU time falls by 10-20% in every run. About three synced copies on a quiet
// machine, not reliably below: what is left is the texts' copy into fresh memory (perf: clear_page 25%,
// memmove 19% of the job's samples), which only a Song Table reading its texts from the file would avoid.
// What makes those fresh pages cost more or less: this VM hands the memory its guest frees back to the
// host within a second or two (free page reporting of every free 2 MiB block), and a page the host took
// back is faulted in from it again at its first touch. A command started right after another takes the
// memory that one freed, still backed; one started after a pause takes it all from the host. Measured
// one job at a time (taskset 2 cores, ext4): 0.34-0.41 s right after the job before (184 MiB not yet
// given back), 0.48-0.58 s after 3 s (180-186 MiB given back meanwhile); under perf the slow job spends
// 52% of its samples in clear_page_erms, the fast one 3%. On XFS, where the backup is a clone, the same:
// 0.32-0.34 s and 0.47-0.50 s, dd 0.14-0.16 s. dd's own writes into the page cache take 0.33-0.36 s
// after a pause and 0.025 s right after another command (its sync 0.12 s either way). So within a round
// the order of the commands decides who meets recycled memory. TEMBROLA_BENCH_PAUSE_MS=3000 waits that
// long before every command, so that each meets the memory as a command run on its own (a nightly job,
// a copy made at another time) does. With it, 5 interleaved repetitions beside the program before the
// copy mark and the deletions in threads of their own, load under 1: 641 ms [7%], 884 ms of CPU, dd
// 429 ms: 1.5 synced copies' time; before: 837 ms [9%], 1,025 ms of CPU, dd 403 ms: 2.0. This build once
// more alone, 3 repetitions: 609 ms [1%], dd 444 ms: 1.4. Without the pause in the same hour, 9
// repetitions: 465 ms [16%], 513 ms of CPU, dd 148 ms: 3.0; before: 559 ms [15%], 600 ms of CPU: 3.7.
// Those were taken on a quiet machine (load under 1, pinned to 2 cores). Both again on the VM shared with
// other builds, not pinned, three runs without the pause alternating with three runs with it (3
// repetitions of 5 rounds each; median of the 9 repetitions, their range): without the pause 2.4 synced
// copies' time (2.0-3.4; job 1,994 ms, 915 ms of CPU, dd 734 ms) at a load of 9-18; with it 2.05
// (1.6-2.5; job 1,956 ms, 1,000 ms of CPU, dd 885 ms) at a load of 11-18. Under such a load the copy
// slows as much as the job does, and the pause tells them apart less than on the quiet machine.
// PlaylistJobUnrated/10000: the same job on the project a new user has after Find All Songs, every row
// unrated and never picked: with the default options an unrated song weighs 1 of 100, so about a hundred
// draws are refused for each song taken and the repetition memory is asked at every draw. Side by side
// with this build before the generator kept a summary of each drawn song's key (TEMBROLA_BENCH_LANDED,
// 7 interleaved repetitions of 5 rounds, 8 cores under a load of 13-14 from other builds; median, min-max
// of the repetitions): 243 ms (229-287), 158 ms of CPU, against 269 ms (252-499), 188 ms of CPU before.
// Generating's share of the job's samples (perf, the program's own samples, user and kernel, 3
// repetitions): 5.7% in the generator's own functions (8.3% counting every sample of the path helpers it
// shares with the rest of the job) against 7.8% (10.2%) before; of the user-space samples alone 9.9%
// (14.4%) against 12.6% (16.5%).
// PlaylistJob/10000 once the unseen window's edit boxes count no lines for their scroll bars (the
// playlist box measured every line of the 1,000-song list twice: 40% of the job's own samples), the
// unseen volume slider reads no level, ASCII letter classes are answered without loading ICU and the
// sound devices are listed once, beside the program before (TEMBROLA_BENCH_LANDED), 7 interleaved
// repetitions of 5 rounds, 8 cores under a load of 10-14: 111 ms, 42 ms of CPU, against 143 ms, 64 ms of
// CPU. Against "beet random -n 1000" on a beets library of the same 10,000 songs (the paths, artists,
// albums, years and titles of song_rows_fill, added through beets' own library API: "beet random" reads
// only its database), 7 interleaved pairs outside the benchmark, load 12: 72 ms against beets' 1,530 ms,
// 0.047x (the program before 0.072x). What the job's samples go to now (perf): generating 10%, the
// window's layout when it is activated 6% (nearly all of it drawing the buttons' vector pictures to
// learn whether they are empty), saving 6%, opening 5%, writing the playlist 4%; the rest is the
// loader's and the kernel's.
// VersionStart: "tembrola --version" with the C++ runtime linked into the program (two libraries fewer
// for the loader) and the crash handling's texts gathered only for a run that goes on: 5.3 ms, 2.7 ms
// of CPU, against /bin/true's 1.7 ms through the same launcher (3.0x); under perf stat, 7 interleaved
// rounds of 50 runs, load 13: 3.56 ms and 302 minor faults against 1.83 ms and 49 (1.95x); the program
// before 6.76 ms and 390 faults (3.7x).
// The project is made by this program started again with "--make-project": the program's own window,
// on the headless window system, sets the options and saves it.
#include "app/application_main.h"
#include "app/commands/command_line.h"
#include "app/library/project_consent.h"
#include "app/main_window/main_app.h"
#include "bench/app/song_project_bench_support.h"
#include "bench/bench_main.h"
#include "bench/bench_smoke.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "bench/platform/bench_tools.h"
#include "framework/core/var.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_gui.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bench_support::SongRatings;

#ifndef TEMBROLA_PROGRAM
#error "TEMBROLA_PROGRAM names the program measured"
#endif
#ifndef TEMBROLA_PEAK_LAUNCHER
#error "TEMBROLA_PEAK_LAUNCHER names the launcher that reports a child's own peak"
#endif

const int32_t LIST_LENGTH = bench_size(1000, 50);
constexpr const char* PLAYER = "/bin/true";

// The library sizes of the playlist job: the cost should grow with them linearly.
std::vector<int64_t> job_sizes()
{
    if (bench_smoke())
        return { 500 };
    return { 10000, 100000, 1000000 };
}

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("tb-process-bench");
    return scratch.path();
}

// The landed program measured beside this build's, when TEMBROLA_BENCH_LANDED names one.
const char* landed_program()
{
    const char* path = std::getenv("TEMBROLA_BENCH_LANDED");
    return path && *path ? path : nullptr;
}

// The pause before every measured command, from TEMBROLA_BENCH_PAUSE_MS (none when unset). On a virtual
// machine that hands the memory its guest frees back to the host within a second or two, a command
// started after such a pause takes every fresh page from the host again, as a job run every night does.
std::chrono::milliseconds pause_before_each()
{
    static const long ms = [] {
        const char* text = std::getenv("TEMBROLA_BENCH_PAUSE_MS");
        return text ? std::max(0L, std::strtol(text, nullptr, 10)) : 0L;
    }();
    return std::chrono::milliseconds(ms);
}

// Everything of one program at one size lives in a folder of its own: the project, the project as made
// (put back before each round, so that every round starts from the same file) and the home with the
// backups.
std::string place(const char* who, int64_t songs)
{
    return folder() + "/" + who + "-" + std::to_string(songs);
}

// The environment of every child: no display, a home and data folders of its own.
std::vector<std::string> child_environment(const std::string& home)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        for (const char* dropped : { "DISPLAY=", "HOME=", "XDG_" })
            if (text.starts_with(dropped))
                goto next;
        entries.push_back(text);
    next:;
    }
    entries.push_back("HOME=" + home);
    entries.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    entries.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    entries.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    return entries;
}

using ChildRun = BenchChild;

ChildRun child_run(const std::vector<std::string>& arguments, const std::string& home)
{
    const std::vector<std::string> environment = child_environment(home);
    return bench_run_launched(TEMBROLA_PEAK_LAUNCHER, arguments, &environment);
}

std::string self_path()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        bench_support::fail();
    return std::string(self, size_t(length));
}

// The project of that many songs as made, once: the rows saved by the library core, then the options set
// in the program's window and saved with it. Each program's place gets a copy of it.
const std::string& made_project(int64_t songs, SongRatings ratings = SongRatings::SOME_EMPTY)
{
    static std::map<std::pair<int64_t, SongRatings>, std::string> made;
    std::string& path = made[{ songs, ratings }];
    if (!path.empty())
        return path;
    const std::string maker = place(ratings == SongRatings::UNRATED ? "made-unrated" : "made", songs);
    const std::string home = maker + "/home";
    for (const std::string& folder_path :
        { maker, home, home + "/.config", home + "/.local", home + "/.local/share" })
        mkdir(folder_path.c_str(), 0700);
    const std::string project = maker + "/library.qvp";
    bench_support::song_project_write(project, int32_t(songs), ratings);
    if (!child_run({ self_path(), "--make-project", project }, home).exited_with(0))
        bench_support::fail();
    path = project;
    return path;
}

// The project of one program at one size, put back as made; the home it runs with.
std::string job_project_reset(const char* who, int64_t songs, SongRatings ratings = SongRatings::SOME_EMPTY)
{
    const std::string at = place(who, songs);
    const std::string home = at + "/home";
    for (const std::string& folder_path :
        { at, home, home + "/.config", home + "/.local", home + "/.local/share" })
        mkdir(folder_path.c_str(), 0700);
    const std::string project = at + "/library.qvp";
    std::filesystem::copy_file(
        made_project(songs, ratings), project, std::filesystem::copy_options::overwrite_existing);
    return project;
}

int child_make_project(const char* project)
{
    application_identity_set();
    if (!os::window_system_start(os::BackendKind::Headless))
        return 2;
    application_gui_start();
    int result = 0;
    {
        MainApp app;
        app.project.globals_save_skipped = true;
        app.project.auto_backup = false;
        app.project.ProjectApplication::options
            |= PROJECT_OPTION_NO_AUTO_OPEN | PROJECT_OPTION_NO_NEW_AT_START;
        if (!app.main_window_open())
            return 3;
        if (!app.command_line_run(command_line_parse({ project }, "/")) || !app.project.project_open_flag)
            return 4;
        for (auto [key, value] :
            { std::pair<const char*, Var> { "ListLength", Var(String(std::to_string(LIST_LENGTH).c_str())) },
                { "UsePlayer", Var(true) }, { "Player", Var(wide_from_utf8(PLAYER)) } })
            app.option_controls.control_get(key)->value_set(value);
        if (!app.project.project_save(PROJECT_SILENT | PROJECT_NO_SAVE_AS))
            result = 5;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        if (app.has_handle())
            app.close(0);
    }
    framework_gui_exit(0);
    os::window_system_stop();
    return result;
}

// The job's user allows the project's player, as the window keeps it once asked: a project made by
// another user (here the maker's home) runs no program of its choosing before this user allowed it.
int child_allow_player(const char* project)
{
    application_identity_set();
    return ConsentStore(consent_project_key(wide_from_utf8(project)))
               .answer_set(ConsentKind::Player, PLAYER, ConsentAnswer::Allowed)
        ? 0
        : 2;
}

struct Totals {
    double seconds = 0;
    double cpu_seconds = 0;
};

// A start of the program that ends by itself with exit_code, and /bin/true, the cost of starting any
// process here, in the same rounds (their order turning from round to round), so that the ratio of the
// two comes from one repetition. The time of each is the child's whole life; the iteration's time is the
// program's.
void beside_true(benchmark::State& state, const std::vector<std::string>& arguments, int exit_code)
{
    struct Side {
        std::vector<std::string> arguments;
        int exit_code;
        Totals sum;
        long peak_kb = 0;
    };
    Side sides[2] = { { arguments, exit_code, {} }, { { "/bin/true" }, 0, {} } };
    int64_t runs = 0;
    for (auto _ : state) {
        double program_seconds = 0;
        for (int step = 0; step < 2; ++step) {
            const size_t who = size_t((step + runs) % 2);
            Side& side = sides[who];
            const ChildRun run = child_run(side.arguments, folder());
            if (!run.exited_with(side.exit_code)) {
                state.SkipWithError("the program did not end as expected");
                return;
            }
            side.sum.seconds += run.seconds;
            side.sum.cpu_seconds += run.cpu_seconds;
            side.peak_kb = std::max(side.peak_kb, run.peak_kb);
            if (who == 0)
                program_seconds = run.seconds;
        }
        state.SetIterationTime(program_seconds);
        ++runs;
    }
    if (runs == 0)
        return;
    const double n = double(runs);
    const Side& program = sides[0];
    const Side& reference = sides[1];
    state.counters["peak_mb"] = double(program.peak_kb) / 1024.0;
    state.counters["cpu_ms"] = program.sum.cpu_seconds / n * 1000.0;
    state.counters["true_ms"] = reference.sum.seconds / n * 1000.0;
    state.counters["true_peak_mb"] = double(reference.peak_kb) / 1024.0;
    if (reference.sum.seconds > 0)
        state.counters["ratio_to_true"] = program.sum.seconds / reference.sum.seconds;
}

// The program started without a display and without a job, which says that it needs one and ends with
// code 1.
void EmptyStart(benchmark::State& state)
{
    beside_true(state, { TEMBROLA_PROGRAM }, 1);
}
BENCHMARK(EmptyStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(21, 1));

void VersionStart(benchmark::State& state)
{
    // "tembrola --version" prints the version and ends with code 0: the cost of the program's start
    // itself (the loader, what runs before main), set against /bin/true's by ratio_to_true.
    beside_true(state, { TEMBROLA_PROGRAM, "--version" }, 0);
}
BENCHMARK(VersionStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(21, 1));

// One round of one command, its target removed first (outside the measured time); false when it did
// not end as expected. Whatever the round wrote before it (the project put back, a copy's target, an
// earlier job's backups) is on the disk before the command starts, so that no command waits for the
// write-back of another's bytes: a user's project was saved long before a job opens it.
bool measured_once(const std::vector<std::string>& arguments, const std::string& home,
    const std::function<void()>& before, Totals& sum, long& peak_kb)
{
    before();
    sync();
    std::this_thread::sleep_for(pause_before_each());
    const ChildRun run = child_run(arguments, home);
    if (!run.exited_with(0))
        return false;
    sum.seconds += run.seconds;
    sum.cpu_seconds += run.cpu_seconds;
    peak_kb = std::max(peak_kb, run.peak_kb);
    return true;
}

// Each round runs the job and its two references on the same project file, side by side: "cp" of the
// project file as made into a file that does not exist yet, and the same copy by "dd" synced to the
// disk before it ends. Their order turns from round to round, and every ratio is taken from the rounds
// of this repetition.
void job_rounds(benchmark::State& state, const char* who, const char* program,
    SongRatings ratings = SongRatings::SOME_EMPTY)
{
    const int64_t songs = state.range(0);
    const std::string project = job_project_reset(who, songs, ratings);
    const std::string home = place(who, songs) + "/home";
    const std::string source = made_project(songs, ratings);
    const std::string copy_target = place(who, songs) + "/copy.qvp";
    const std::string synced_target = place(who, songs) + "/synced-copy.qvp";
    const std::vector<std::string> job = { program, "-g", "-c", project };
    if (!child_run({ self_path(), "--allow-player", project }, home).exited_with(0)) {
        state.SkipWithError("the player could not be allowed for the job's user");
        return;
    }
    // The rounds run the job on the project as the job before saved it, as a job run every night finds
    // it: one job first, not measured, saves the project as made once, so that its newest backup is what
    // the project holds.
    if (!child_run(job, home).exited_with(0)) {
        state.SkipWithError("the program did not end as expected");
        return;
    }
    const std::vector<std::string> copy = { "/bin/cp", source, copy_target };
    const std::vector<std::string> synced
        = { "/bin/dd", "if=" + source, "of=" + synced_target, "bs=4M", "conv=fsync", "status=none" };
    Totals job_sum, copy_sum, synced_sum;
    long job_peak_kb = 0, copy_peak_kb = 0, synced_peak_kb = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double job_before = job_sum.seconds;
        bool ended = true;
        for (int step = 0; step < 3 && ended; ++step) {
            switch ((step + runs) % 3) {
            case 0:
                ended = measured_once(
                    job, home, [] {}, job_sum, job_peak_kb);
                break;
            case 1:
                ended = measured_once(
                    copy, folder(), [&] { std::filesystem::remove(copy_target); }, copy_sum, copy_peak_kb);
                break;
            default:
                ended = measured_once(
                    synced, folder(), [&] { std::filesystem::remove(synced_target); }, synced_sum,
                    synced_peak_kb);
            }
        }
        if (!ended) {
            state.SkipWithError("the program did not end as expected");
            return;
        }
        state.SetIterationTime(job_sum.seconds - job_before);
        ++runs;
    }
    std::filesystem::remove(copy_target);
    std::filesystem::remove(synced_target);
    if (runs == 0)
        return;
    const double n = double(runs);
    state.counters["songs"] = double(songs);
    state.counters["list_length"] = double(LIST_LENGTH);
    state.counters["peak_mb"] = double(job_peak_kb) / 1024.0;
    state.counters["cpu_ms"] = job_sum.cpu_seconds / n * 1000.0;
    state.counters["ms_per_1000_songs"] = job_sum.seconds / n * 1000.0 / (double(songs) / 1000.0);
    state.counters["cp_ms"] = copy_sum.seconds / n * 1000.0;
    state.counters["synced_cp_ms"] = synced_sum.seconds / n * 1000.0;
    if (pause_before_each().count() > 0)
        state.counters["pause_ms"] = double(pause_before_each().count());
    if (copy_sum.seconds > 0)
        state.counters["ratio_to_cp"] = job_sum.seconds / copy_sum.seconds;
    if (copy_sum.cpu_seconds > 0)
        state.counters["cpu_to_cp"] = job_sum.cpu_seconds / copy_sum.cpu_seconds;
    if (synced_sum.seconds > 0)
        state.counters["ratio_to_synced_cp"] = job_sum.seconds / synced_sum.seconds;
    if (synced_sum.cpu_seconds > 0)
        state.counters["cpu_to_synced_cp"] = job_sum.cpu_seconds / synced_sum.cpu_seconds;
}

void PlaylistJob(benchmark::State& state)
{
    job_rounds(state, "built", TEMBROLA_PROGRAM);
}

void PlaylistJobLanded(benchmark::State& state)
{
    job_rounds(state, "landed", landed_program());
}

// The project a new user has after Find All Songs: every row unrated, none picked.
void PlaylistJobUnrated(benchmark::State& state)
{
    job_rounds(state, "unrated", TEMBROLA_PROGRAM, SongRatings::UNRATED);
}

void PlaylistJobUnratedLanded(benchmark::State& state)
{
    job_rounds(state, "unrated-landed", landed_program(), SongRatings::UNRATED);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-project") == 0)
        return child_make_project(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--allow-player") == 0)
        return child_allow_player(argv[2]);
    // The rows of a job's project (then made with --make-project and allowed with --allow-player, each
    // in the job's home), for bench/peers.py: "--write-project SONGS PATH [unrated]".
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--write-project") == 0 && std::atoi(argv[2]) > 0) {
        const bool unrated = argc == 5 && std::strcmp(argv[4], "unrated") == 0;
        bench_support::song_project_write(
            argv[3], std::atoi(argv[2]), unrated ? SongRatings::UNRATED : SongRatings::SOME_EMPTY);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int rounds_per_size = bench_size(5, 1);
    for (const int64_t songs : job_sizes()) {
        benchmark::RegisterBenchmark("PlaylistJob", PlaylistJob)
            ->Arg(songs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds_per_size);
        if (landed_program())
            benchmark::RegisterBenchmark("PlaylistJobLanded", PlaylistJobLanded)
                ->Arg(songs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(rounds_per_size);
    }
    const int64_t unrated_songs = bench_size(10000, 500);
    benchmark::RegisterBenchmark("PlaylistJobUnrated", PlaylistJobUnrated)
        ->Arg(unrated_songs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(rounds_per_size);
    if (landed_program())
        benchmark::RegisterBenchmark("PlaylistJobUnratedLanded", PlaylistJobUnratedLanded)
            ->Arg(unrated_songs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds_per_size);
    return bench_run();
}
