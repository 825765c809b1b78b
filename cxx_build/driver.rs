//! Compiles the C++ core for the host and links it in statically.
//!
//! The compiler and its flags are chosen as build scripts usually choose them
//! (`CXX_<target>`, `HOST_CXX`, `CXX`, and the same for `CXXFLAGS` and `AR`).
//! The sources are compiled as a few unity chunks: most of a file's cost is
//! the headers and inline code it shares with the others, so a chunk of many
//! files costs little more than one. The core is always optimised, whatever
//! the profile: a proc-macro runs in the user's build, and a debug core would
//! slow every derive. How much depends on how often a source's code runs in a
//! derive (three tiers, below), and a chunk holds sources of one tier.

use std::cmp::Reverse;
use std::env;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

/// Directories under the package root whose `.cpp` files make the core.
const SOURCE_DIRS: &[&str] = &["platform", "src"];
/// Files whose change must rerun the build script.
const SCRIPT_FILES: &[&str] = &["build.rs", "cxx_build"];
/// Our flags; the user's come after, so they can override these.
const OUR_FLAGS: &[&str] = &["-std=c++20", "-DNDEBUG", "-fPIC", "-fvisibility=hidden"];
/// Sources that every token of a derive's output passes through: the token
/// types, the template expander, the literals, the cursor over the input, the
/// printer and the bridge's codec; and the two that need exceptions: the one
/// that throws internal errors and the bridge that catches them. Compiled at
/// -O2, with exceptions.
pub const HOT_SOURCES: &[&str] = &[
    "platform/cursor.cpp",
    "platform/internal_error.cpp",
    "platform/literal.cpp",
    "platform/print.cpp",
    "platform/template.cpp",
    "platform/tokens.cpp",
    "src/codec.cpp",
    "src/lib.cpp",
];
/// Sources that run once or more per field: the syntax nodes and the parsers
/// of items, types and paths. Compiled at -O1.
pub const WARM_SOURCES: &[&str] = &[
    "platform/parse_item.cpp",
    "platform/parse_path.cpp",
    "platform/parse_type.cpp",
    "platform/syntax.cpp",
    "platform/unicode.cpp",
    "platform/unicode_tables.cpp",
];
/// The optimisation flag of each tier: hot, warm, then the rest of the core
/// (the front end and the generators, which run little code per token). The
/// rest compiles in about a fifth less time at -Og than at -O1; a derive runs
/// about 5% more instructions than with all of the core at -O2.
pub const TIER_FLAGS: [&str; 3] = ["-O2", "-O1", "-Og"];
/// Flags of the tiers after the first, which neither throw nor catch: with
/// no cleanup code for exceptions they compile about a tenth faster, and
/// their unwind tables still let an internal error thrown below them reach
/// the bridge.
pub const NO_EXCEPTION_FLAGS: &[&str] = &["-fno-exceptions", "-funwind-tables"];
/// What a unit of estimated cost takes to compile in each tier, relative to
/// the hot tier (measured on the chunks of the core, less their headers: the
/// hot sources are dense in inline code, which -O2 inlines and optimises;
/// the rest's figure was measured when its quoted templates counted too,
/// and scaled to the fewer units it now has).
const TIER_COST_PERCENT: [u64; 3] = [100, 45, 66];
/// Flags for GCC alone, which change how it compiles, not what: it collects
/// its garbage only past 1 GiB, which a chunk does not reach, instead of
/// from 128 MiB, saving about a tenth of a chunk's time for about 100 MiB
/// more memory per compile.
pub const GCC_FLAGS: &[&str] = &[
    "--param=ggc-min-expand=1000",
    "--param=ggc-min-heapsize=1048576",
];
/// GCC's flags for one tier, after `GCC_FLAGS`. -Og leaves out inlining a
/// static function into its only caller, which -O1 does; with it the rest of
/// the core compiles about 40% fewer functions, in about 3% less time.
pub const GCC_TIER_FLAGS: [&[&str]; 3] = [&[], &[], &["-finline-functions-called-once"]];
/// Estimated cost of one explicit instantiation, as measured on the file of
/// the syntax nodes' special members.
const INSTANTIATION_UNITS: u64 = 3;
/// Bytes of source per unit of estimated cost; coarse so that a small edit
/// rarely moves a file to another chunk.
const COST_UNIT: u64 = 2048;

/// Looks a variable up; the real environment or a map in tests.
pub type Env<'a> = &'a dyn Fn(&str) -> Option<String>;

/// A program chosen from the environment, with the variables that choose it.
pub struct Tool {
    /// The program, then any leading arguments (`ccache g++`, `g++ -m64`).
    pub words: Vec<String>,
    /// The variable that chose it, or `None` for the default.
    pub from: Option<String>,
    /// Every variable that could have chosen it, first match wins.
    pub names: Vec<String>,
}

/// What the build needs from its environment.
pub struct Config {
    /// The package root, holding `platform/` and `src/`.
    pub root: PathBuf,
    /// Cargo's scratch directory for this build script.
    pub out: PathBuf,
    /// The triple the core is built for.
    pub target: String,
    /// How many compiles may run at once.
    pub jobs: usize,
    /// The C++ compiler.
    pub cxx: Tool,
    /// The archiver.
    pub ar: Tool,
    /// The user's flags, added after ours.
    pub flags: Vec<String>,
    /// The variables that chose the flags.
    pub flag_names: Vec<String>,
}

/// One chunk object to bring up to date.
pub struct Compile {
    /// The generated chunk source.
    pub source: PathBuf,
    /// The object it compiles to.
    pub object: PathBuf,
    /// The compiler's list of what the object was built from.
    pub depfile: PathBuf,
    /// The command line the object was built with.
    pub stamp: PathBuf,
    /// The full command line, compiler first.
    pub command: Vec<String>,
    /// Estimated cost, to start the longest compiles first.
    pub cost: u64,
}

/// The build script's entry: on failure, one line on stderr and exit 1.
pub fn main() {
    let get = |name: &str| env::var(name).ok();
    if let Err(message) = build(&get) {
        eprintln!("error: {}", message);
        std::process::exit(1);
    }
}

/// The whole build: choose tools, compile the stale chunks, archive, link.
pub fn build(get: Env) -> Result<(), String> {
    let config = Config::from_env(get)?;
    for file in SCRIPT_FILES {
        println!("cargo:rerun-if-changed={}", file);
    }
    for name in config
        .cxx
        .names
        .iter()
        .chain(&config.flag_names)
        .chain(&config.ar.names)
    {
        println!("cargo:rerun-if-env-changed={}", name);
    }
    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        println!("cargo:rerun-if-changed={}", dir);
        collect_sources(&config.root.join(dir), &mut sources);
    }
    let costs: Vec<(PathBuf, u64)> = sources
        .into_iter()
        .map(|s| (s.clone(), file_cost(&s)))
        .collect();
    let chunks = tiered_chunks(&config.root, &costs, chunk_count(config.jobs));
    let compiles = plan(&config, &chunks, is_gcc(&config))?;
    let mut stale: Vec<&Compile> = compiles.iter().filter(|c| !fresh(c)).collect();
    stale.sort_by_key(|c| Reverse(c.cost));
    run_pool(&stale, config.jobs, |c| compile(c, &config.cxx))?;
    let objects: Vec<&Path> = compiles.iter().map(|c| c.object.as_path()).collect();
    archive(&config, &objects)
}

impl Config {
    /// Reads the configuration; only cargo's own variables are required.
    pub fn from_env(get: Env) -> Result<Config, String> {
        let required =
            |name: &str| get(name).ok_or(format!("{} is not set: run this through cargo", name));
        let target = get("TARGET").or_else(|| get("HOST")).unwrap_or_default();
        let jobs = get("NUM_JOBS")
            .and_then(|n| n.parse().ok())
            .unwrap_or_else(|| thread::available_parallelism().map_or(4, |n| n.get()));
        let flag_names = env_names("CXXFLAGS", &target);
        let flags = lookup(&flag_names, get).map_or(Vec::new(), |(_, value)| split_words(&value));
        Ok(Config {
            root: PathBuf::from(required("CARGO_MANIFEST_DIR")?),
            out: PathBuf::from(required("OUT_DIR")?),
            cxx: Tool::choose("CXX", "c++", &target, get),
            ar: Tool::choose("AR", "ar", &target, get),
            target,
            jobs: jobs.max(1),
            flags,
            flag_names,
        })
    }
}

impl Tool {
    /// The first variable of `base`'s lookup order that is set, else `default`.
    pub fn choose(base: &str, default: &str, target: &str, get: Env) -> Tool {
        let names = env_names(base, target);
        let found = lookup(&names, get).map(|(name, value)| (name, split_words(&value)));
        match found {
            Some((name, words)) => Tool {
                words,
                from: Some(name),
                names,
            },
            None => Tool {
                words: vec![default.to_string()],
                from: None,
                names,
            },
        }
    }

    /// Names the tool and where it came from, for an error message.
    pub fn describe(&self) -> String {
        let from = self
            .from
            .as_deref()
            .map_or("the default".to_string(), |n| format!("from {}", n));
        format!(
            "`{}` ({}; chosen by {})",
            self.words.join(" "),
            from,
            self.names.join(", ")
        )
    }

    fn command(&self) -> Command {
        let mut command = Command::new(&self.words[0]);
        command.args(&self.words[1..]);
        command
    }
}

/// The variables that choose `base` for a host build, first match wins.
pub fn env_names(base: &str, target: &str) -> Vec<String> {
    let mut names = vec![
        format!("{}_{}", base, target),
        format!("{}_{}", base, target.replace('-', "_")),
        format!("HOST_{}", base),
        base.to_string(),
    ];
    names.dedup();
    names
}

/// The first of `names` set to something other than blanks, with its value.
pub fn lookup(names: &[String], get: Env) -> Option<(String, String)> {
    names.iter().find_map(|name| {
        get(name)
            .filter(|v| !v.trim().is_empty())
            .map(|v| (name.clone(), v))
    })
}

/// Splits a command or flags on whitespace, as a shell would without quotes.
pub fn split_words(value: &str) -> Vec<String> {
    value.split_whitespace().map(String::from).collect()
}

/// How many chunks to split the core into for `jobs` parallel compiles: one
/// per job up to 6; fewer leave cores idle. Each chunk repeats the shared
/// headers' cost: at 8 jobs, 8 chunks took 10% more CPU time than 6 for 17%
/// less wall time, and that repeated work takes cores from the rest of the
/// user's build.
pub fn chunk_count(jobs: usize) -> usize {
    jobs.clamp(1, 6)
}

fn file_cost(path: &Path) -> u64 {
    source_cost(&fs::read_to_string(path).unwrap_or_default())
}

/// Estimated cost of compiling a source's text: its size, leaving out lines
/// of bare numbers, since generated tables compile at almost no cost, plus a
/// few units for each explicit instantiation, which compiles far more code
/// than its line shows (a file of them is the slowest of the core). Quoted
/// templates count by their text alone: at -Og each adds little code, and
/// counted at a unit per two they left one chunk of the rest a quarter
/// slower than the other.
pub fn source_cost(text: &str) -> u64 {
    let data = |line: &str| {
        line.chars()
            .all(|c| c.is_ascii_hexdigit() || " \t{},xX".contains(c))
    };
    let instantiation = |line: &str| {
        let rest = line.trim_start().strip_prefix("template ");
        rest.is_some_and(|r| !r.starts_with('<'))
    };
    let code: usize = text.lines().filter(|l| !data(l)).map(|l| l.len() + 1).sum();
    let instantiations = text.lines().filter(|l| instantiation(l)).count() as u64;
    (code as u64).div_ceil(COST_UNIT).max(1) + INSTANTIATION_UNITS * instantiations
}

/// How many tiers of optimisation the core is compiled in.
pub const TIERS: usize = TIER_FLAGS.len();

/// The tier of a source: 0 for the hot sources, 1 for the warm, 2 for the rest.
pub fn tier_of(root: &Path, source: &Path) -> usize {
    let relative = source.strip_prefix(root).unwrap_or(source);
    let listed = |list: &&[&str]| list.iter().any(|s| relative == Path::new(s));
    [HOT_SOURCES, WARM_SOURCES]
        .iter()
        .position(listed)
        .unwrap_or(TIERS - 1)
}

/// Splits `count` chunks between the tiers in proportion to their cost: at
/// least one for a tier with sources, none for a tier without; each further
/// chunk goes to the tier whose chunks would otherwise be costliest.
pub fn tier_chunk_counts(costs: [u64; TIERS], count: usize) -> [usize; TIERS] {
    let mut counts = costs.map(|c| usize::from(c > 0));
    while counts.iter().sum::<usize>() < count {
        // a's chunks against b's, cost per chunk compared without division.
        let costlier = |a: usize, b: usize| {
            let (a_cost, b_cost) = (costs[a] as u128, costs[b] as u128);
            (a_cost * counts[b] as u128).cmp(&(b_cost * counts[a] as u128))
        };
        let Some(tier) = (0..TIERS)
            .filter(|&t| counts[t] > 0)
            .max_by(|&a, &b| costlier(a, b).then(b.cmp(&a)))
        else {
            break;
        };
        counts[tier] += 1;
    }
    counts
}

/// One unity chunk: sources of one tier.
pub struct Chunk {
    /// Index into `TIER_FLAGS`.
    pub tier: usize,
    /// The sources it includes, in path order.
    pub files: Vec<PathBuf>,
    /// Estimated cost in the chunk's tier, to start the longest compiles first.
    pub cost: u64,
}

/// The chunks of every tier from the sources' estimated costs at -O2.
pub fn tiered_chunks(root: &Path, costs: &[(PathBuf, u64)], count: usize) -> Vec<Chunk> {
    let mut tiers: [Vec<(PathBuf, u64)>; TIERS] = Default::default();
    for (path, cost) in costs {
        let tier = tier_of(root, path);
        tiers[tier].push((path.clone(), cost * TIER_COST_PERCENT[tier]));
    }
    let totals = std::array::from_fn(|t| tiers[t].iter().map(|s| s.1).sum());
    let counts = tier_chunk_counts(totals, count);
    let mut chunks = Vec::new();
    for (tier, sources) in tiers.iter().enumerate() {
        for files in assign_chunks(sources, counts[tier]) {
            let cost_of = |p: &PathBuf| sources.iter().find(|s| &s.0 == p).map_or(0, |s| s.1);
            let cost = files.iter().map(cost_of).sum();
            chunks.push(Chunk { tier, files, cost });
        }
    }
    chunks
}

/// Deals sources into at most `count` chunks, largest first to the lightest
/// chunk; ties go by path, so the same sources give the same chunks.
pub fn assign_chunks(costs: &[(PathBuf, u64)], count: usize) -> Vec<Vec<PathBuf>> {
    let mut order: Vec<&(PathBuf, u64)> = costs.iter().collect();
    order.sort_by(|a, b| b.1.cmp(&a.1).then_with(|| a.0.cmp(&b.0)));
    let mut chunks: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count.max(1)];
    for (path, cost) in order {
        let lightest = (0..chunks.len()).min_by_key(|&i| chunks[i].0).unwrap();
        chunks[lightest].0 += cost;
        chunks[lightest].1.push(path.clone());
    }
    let mut chunks: Vec<Vec<PathBuf>> = chunks
        .into_iter()
        .map(|c| c.1)
        .filter(|c| !c.is_empty())
        .collect();
    // Byte order of the paths, the order the one-unit check in scripts/test-all
    // includes them in, so that check sees every pair in its chunk's order.
    for chunk in &mut chunks {
        chunk.sort_by(|a, b| a.as_os_str().cmp(b.as_os_str()));
    }
    chunks
}

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let Ok(entries) = fs::read_dir(dir) else {
        return;
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect_sources(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            out.push(path);
        }
    }
}

/// Whether the compiler is GCC, by what it predefines (clang and others that
/// take GCC's flags define `__GNUC__` too). One that cannot be run is not.
fn is_gcc(config: &Config) -> bool {
    let probe = config.out.join("compiler_probe.cpp");
    let text = "#if defined(__GNUC__) && !defined(__clang__)\nkorvo_compiler_is_gcc\n#endif\n";
    if write_if_changed(&probe, text).is_err() {
        return false;
    }
    let output = config
        .cxx
        .command()
        .arg("-E")
        .arg(&probe)
        .stderr(Stdio::null())
        .output();
    output.is_ok_and(|o| {
        o.status.success()
            && String::from_utf8_lossy(&o.stdout)
                .lines()
                .any(|l| l == "korvo_compiler_is_gcc")
    })
}

/// The compiles of `chunks`; with `gcc`, GCC's own flags come before the
/// user's. Writes each chunk source (only when its text changes, so its date
/// stays put) and the command that compiles it.
fn plan(config: &Config, chunks: &[Chunk], gcc: bool) -> Result<Vec<Compile>, String> {
    let dir = config.out.join("chunks");
    fs::create_dir_all(&dir).map_err(|e| format!("cannot create {}: {}", dir.display(), e))?;
    let mut compiles = Vec::new();
    for (i, chunk) in chunks.iter().enumerate() {
        let path = |ext: &str| dir.join(format!("chunk_{}.{}", i, ext));
        let (source, object, depfile) = (path("cpp"), path("o"), path("d"));
        write_if_changed(&source, &chunk_text(&chunk.files))
            .map_err(|e| format!("cannot write {}: {}", source.display(), e))?;
        let mut command = config.cxx.words.clone();
        command.extend(OUR_FLAGS.iter().map(|f| f.to_string()));
        command.push(TIER_FLAGS[chunk.tier].to_string());
        if chunk.tier > 0 {
            command.extend(NO_EXCEPTION_FLAGS.iter().map(|f| f.to_string()));
        }
        if gcc {
            let tuning = GCC_FLAGS.iter().chain(GCC_TIER_FLAGS[chunk.tier]);
            command.extend(tuning.map(|f| f.to_string()));
        }
        command.extend(config.flags.iter().cloned());
        let tail = [
            Path::new("-I"),
            &config.root,
            Path::new("-MMD"),
            Path::new("-MF"),
            &depfile,
        ];
        let tail = tail
            .into_iter()
            .chain([Path::new("-c"), &source, Path::new("-o"), &object]);
        command.extend(tail.map(|p| p.to_string_lossy().into_owned()));
        let stamp = path("cmd");
        compiles.push(Compile {
            source,
            object,
            depfile,
            stamp,
            command,
            cost: chunk.cost,
        });
    }
    Ok(compiles)
}

/// The text of a chunk: an include of each source by absolute path.
pub fn chunk_text(files: &[PathBuf]) -> String {
    let mut text = String::from("// Generated by the build script: one unity chunk of the core.\n");
    for file in files {
        text += &format!(
            "#include \"{}\"\n",
            file.to_string_lossy().replace('\\', "/")
        );
    }
    text
}

fn write_if_changed(path: &Path, text: &str) -> io::Result<()> {
    if fs::read_to_string(path).is_ok_and(|old| old == text) {
        return Ok(());
    }
    fs::write(path, text)
}

/// Runs `run` on every job with `workers` threads taking the next job as soon
/// as one is free; after a failure no new job starts, and the first failure
/// is returned.
pub fn run_pool<J: Sync, E: Send>(
    jobs: &[J],
    workers: usize,
    run: impl Fn(&J) -> Result<(), E> + Sync,
) -> Result<(), E> {
    let next = AtomicUsize::new(0);
    let failure: Mutex<Option<E>> = Mutex::new(None);
    thread::scope(|scope| {
        for _ in 0..workers.clamp(1, jobs.len().max(1)) {
            scope.spawn(|| {
                while failure.lock().unwrap().is_none() {
                    let Some(job) = jobs.get(next.fetch_add(1, Ordering::SeqCst)) else {
                        break;
                    };
                    if let Err(e) = run(job) {
                        failure.lock().unwrap().get_or_insert(e);
                    }
                }
            });
        }
    });
    failure.into_inner().unwrap().map_or(Ok(()), Err)
}

// The object is dated from when its compile started, so a source saved while
// it compiled is still newer than the object and gets rebuilt next time. The
// stamp is written last: an object without one is never reused.
fn compile(job: &Compile, cxx: &Tool) -> Result<(), String> {
    let _ = fs::remove_file(&job.stamp);
    let started = SystemTime::now();
    let mut command = Command::new(&job.command[0]);
    command
        .args(&job.command[1..])
        .stdout(Stdio::from(io::stderr()));
    let status = command
        .status()
        .map_err(|e| format!("could not start the C++ compiler {}: {}", cxx.describe(), e))?;
    if !status.success() {
        let _ = fs::remove_file(&job.object);
        return Err(format!(
            "the C++ compiler {} failed on {}",
            cxx.describe(),
            job.source.display()
        ));
    }
    if let Ok(file) = fs::File::options().write(true).open(&job.object) {
        let _ = file.set_modified(started);
    }
    fs::write(&job.stamp, job.command.join("\n"))
        .map_err(|e| format!("cannot write {}: {}", job.stamp.display(), e))
}

/// Whether the object can be reused: built by the same command line, and
/// newer than every file the compiler read for it.
pub fn fresh(job: &Compile) -> bool {
    let same_command = fs::read_to_string(&job.stamp).is_ok_and(|s| s == job.command.join("\n"));
    let (Some(built), Ok(deps)) = (modified(&job.object), fs::read_to_string(&job.depfile)) else {
        return false;
    };
    same_command
        && depfile_inputs(&deps)
            .iter()
            .all(|input| modified(input).is_some_and(|t| t <= built))
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The inputs a make-style depfile lists after its target, with `\ ` and
/// `$$` unescaped; an unreadable depfile lists a file that cannot exist.
pub fn depfile_inputs(deps: &str) -> Vec<PathBuf> {
    let Some((_, inputs)) = deps.split_once(": ") else {
        return vec![PathBuf::new()];
    };
    let mut words = vec![String::new()];
    let mut chars = inputs.chars().peekable();
    while let Some(c) = chars.next() {
        match (c, chars.peek()) {
            ('\\', Some(' ')) | ('$', Some('$')) => {
                words.last_mut().unwrap().push(chars.next().unwrap())
            }
            ('\\', Some('\n' | '\r')) => {}
            (c, _) if c.is_whitespace() => words.push(String::new()),
            (c, _) => words.last_mut().unwrap().push(c),
        }
    }
    words
        .into_iter()
        .filter(|w| !w.is_empty())
        .map(PathBuf::from)
        .collect()
}

fn archive(config: &Config, objects: &[&Path]) -> Result<(), String> {
    let archive = config.out.join("libkorvo_core.a");
    let _ = fs::remove_file(&archive);
    let status = config
        .ar
        .command()
        .arg("crs")
        .arg(&archive)
        .args(objects)
        .stdout(Stdio::from(io::stderr()))
        .status()
        .map_err(|e| {
            format!(
                "could not start the archiver {}: {}",
                config.ar.describe(),
                e
            )
        })?;
    if !status.success() {
        return Err(format!("the archiver {} failed", config.ar.describe()));
    }
    println!("cargo:rustc-link-search=native={}", config.out.display());
    // Whole, so that the linker reads the chunks in the order archived, hot
    // first, and keeps their -O2 copies of the inline code they share (string
    // and vector growth, token copies). Read as needed, the chunk holding the
    // entry points comes first, and its -Og copies ran 1% more instructions.
    println!("cargo:rustc-link-lib=static:+whole-archive=korvo_core");
    let runtime = if config.target.contains("apple") || config.target.contains("freebsd") {
        "c++"
    } else {
        "stdc++"
    };
    println!("cargo:rustc-link-lib=dylib={}", runtime);
    Ok(())
}
