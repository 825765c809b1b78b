//! The driver run as a build script on a tiny core, with the real compiler
//! behind a wrapper that logs each compile.
#![cfg(unix)]

use korvo_build_driver::driver::{GCC_FLAGS, GCC_TIER_FLAGS, NO_EXCEPTION_FLAGS};
use std::fs;
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::time::{Duration, SystemTime};

const DRIVER: &str = env!("CARGO_BIN_EXE_korvo_build_driver");
const TARGET: &str = "x86_64-unknown-linux-gnu";
/// Sources of the tiny core; `a.cpp` alone reads the header.
const SOURCES: &[(&str, &str)] = &[
    (
        "platform/a.h",
        "inline int twice(int x) { return 2 * x; }\n",
    ),
    (
        "platform/a.cpp",
        "#include \"platform/a.h\"\nint korvo_a() { return twice(1); }\n",
    ),
    ("src/b.cpp", "int korvo_b() { return 3; }\n"),
    ("src/de/c.cpp", "int korvo_c() { return 4; }\n"),
    ("platform/tokens.cpp", "int korvo_t() { return 5; }\n"),
    ("platform/syntax.cpp", "int korvo_s() { return 6; }\n"),
];

/// A package root and OUT_DIR of its own for one test.
struct Fixture {
    /// Holds the sources, the out directory and the scripts.
    root: PathBuf,
}

impl Fixture {
    fn new(name: &str) -> Fixture {
        let root = std::env::temp_dir().join(format!(
            "korvo_build_driver-{}-{}",
            name,
            std::process::id()
        ));
        let _ = fs::remove_dir_all(&root);
        for (path, text) in SOURCES {
            let path = root.join(path);
            fs::create_dir_all(path.parent().unwrap()).unwrap();
            fs::write(path, text).unwrap();
        }
        fs::create_dir_all(root.join("out")).unwrap();
        let fixture = Fixture { root };
        fixture.script(
            "logged",
            "echo \"$*\" >> \"$(dirname \"$0\")/compiles\"\nexec \"$@\"",
        );
        fixture
    }

    fn script(&self, name: &str, body: &str) -> String {
        let path = self.root.join(name);
        fs::write(&path, format!("#!/bin/sh\n{}\n", body)).unwrap();
        fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
        path.to_string_lossy().into_owned()
    }

    /// A compiler that logs its command line, then runs the real one.
    fn logged_cxx(&self) -> String {
        format!(
            "{} {}",
            self.root.join("logged").display(),
            std::env::var("CXX").unwrap_or("c++".into())
        )
    }

    fn run(&self, vars: &[(&str, &str)]) -> Output {
        let mut command = Command::new(DRIVER);
        command
            .env_clear()
            .env("PATH", std::env::var("PATH").unwrap_or_default());
        command
            .env("CARGO_MANIFEST_DIR", &self.root)
            .env("OUT_DIR", self.root.join("out"));
        command
            .env("TARGET", TARGET)
            .env("HOST", TARGET)
            .env("NUM_JOBS", "2");
        command.envs(vars.iter().copied()).output().unwrap()
    }

    /// The compiles logged since the last call (not the compiler's probes).
    fn compiles(&self) -> Vec<String> {
        let log = self.root.join("compiles");
        let text = fs::read_to_string(&log).unwrap_or_default();
        let _ = fs::remove_file(log);
        let compiles = text
            .lines()
            .filter(|l| l.split_whitespace().any(|w| w == "-c"));
        compiles.map(String::from).collect()
    }

    /// The generated chunk sources.
    fn chunks(&self) -> Vec<PathBuf> {
        let entries = fs::read_dir(self.root.join("out/chunks")).unwrap();
        let paths = entries.map(|e| e.unwrap().path());
        paths
            .filter(|p| p.extension().is_some_and(|e| e == "cpp"))
            .collect()
    }

    fn edit(&self, path: &str) {
        let path = self.root.join(path);
        let text = fs::read_to_string(&path).unwrap() + "// edited\n";
        // Sources, then outputs, moved into the past in their order, so the
        // edit is newer than all of them whatever the file system's clock.
        let now = SystemTime::now();
        let sources = SOURCES.iter().map(|s| self.root.join(s.0));
        let outputs = fs::read_dir(self.root.join("out/chunks"))
            .unwrap()
            .map(|e| e.unwrap().path());
        for (file, age) in sources.map(|p| (p, 20)).chain(outputs.map(|p| (p, 10))) {
            let file = fs::File::options().write(true).open(file).unwrap();
            file.set_modified(now - Duration::from_secs(age)).unwrap();
        }
        fs::write(&path, text).unwrap();
    }
}

impl Drop for Fixture {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(&self.root);
    }
}

fn text(bytes: &[u8]) -> String {
    String::from_utf8_lossy(bytes).into_owned()
}

fn assert_ok(output: &Output) {
    assert!(
        output.status.success(),
        "driver failed:\n{}",
        text(&output.stderr)
    );
}

/// The chunk source a logged compile read.
fn chunk_of(compile: &str) -> PathBuf {
    let words: Vec<&str> = compile.split_whitespace().collect();
    let at = words.iter().position(|w| *w == "-c").unwrap();
    PathBuf::from(words[at + 1])
}

/// Whether `cxx` (a command, maybe with a wrapper) is GCC, by its own account.
fn is_gcc(cxx: &str) -> bool {
    let words: Vec<&str> = cxx.split_whitespace().collect();
    let mut command = Command::new(words[0]);
    let output = command.args(&words[1..]).arg("--version").output().unwrap();
    text(&output.stdout).contains("Free Software Foundation")
}

fn includes(chunk: &Path, source: &str) -> bool {
    fs::read_to_string(chunk).unwrap().contains(source)
}

/// The tier a chunk of the fixture was made for, by the source it holds:
/// 0 for the hot one, 1 for the warm, 2 for the rest.
fn tier_of_chunk(chunk: &Path) -> usize {
    match (includes(chunk, "tokens.cpp"), includes(chunk, "syntax.cpp")) {
        (true, false) => 0,
        (false, true) => 1,
        _ => 2,
    }
}

#[test]
fn objects_are_rebuilt_when_their_inputs_or_command_change() {
    let fixture = Fixture::new("rebuild");
    let cxx = fixture.logged_cxx();
    let cxx = cxx.as_str();
    let output = fixture.run(&[("CXX", cxx), ("CXXFLAGS", "-O3")]);
    assert_ok(&output);
    let compiles = fixture.compiles();
    assert_eq!(compiles.len(), 3, "a chunk per tier: {:?}", compiles);
    // Each tier's chunk at its own level, without exceptions but for the
    // hot one, GCC's own flags after that when the compiler is GCC, and the
    // user's flags after all.
    let gcc = is_gcc(&std::env::var("CXX").unwrap_or("c++".into()));
    for compile in &compiles {
        let chunk = chunk_of(compile);
        let tier = tier_of_chunk(&chunk);
        let mut ours = vec![["-O2", "-O1", "-Og"][tier]];
        if tier > 0 {
            ours.extend(NO_EXCEPTION_FLAGS);
        }
        if gcc {
            ours.extend(GCC_FLAGS.iter().chain(GCC_TIER_FLAGS[tier]));
        }
        let expected = format!(" {} -O3 ", ours.join(" "));
        assert!(
            compile.contains(&expected),
            "{} lacks {:?}",
            compile,
            expected
        );
        let rest = ["a.cpp", "b.cpp", "c.cpp"].map(|s| includes(&chunk, s));
        assert!(rest.iter().all(|&r| r == (tier == 2)), "{}", compile);
    }
    let stdout = text(&output.stdout);
    // Linked whole, the archive is read in its own order, so the hot chunk's
    // copies of the inline code the chunks share, compiled at -O2, are the
    // ones kept: it must come first, and the -Og chunk last.
    assert!(
        stdout.contains("cargo:rustc-link-lib=static:+whole-archive=korvo_core\n"),
        "{}",
        stdout
    );
    let members = Command::new("ar")
        .arg("t")
        .arg(fixture.root.join("out/libkorvo_core.a"))
        .output()
        .unwrap();
    let tiers: Vec<usize> = text(&members.stdout)
        .lines()
        .map(|member| {
            let chunk = fixture
                .root
                .join("out/chunks")
                .join(member)
                .with_extension("cpp");
            tier_of_chunk(&chunk)
        })
        .collect();
    assert_eq!(tiers, [0, 1, 2]);
    for base in ["CXX", "CXXFLAGS", "AR"] {
        for name in [
            format!("{}_{}", base, TARGET),
            format!("{}_x86_64_unknown_linux_gnu", base),
        ] {
            assert!(
                stdout.contains(&format!("cargo:rerun-if-env-changed={}\n", name)),
                "{}",
                stdout
            );
        }
        for name in [format!("HOST_{}", base), base.to_string()] {
            assert!(
                stdout.contains(&format!("cargo:rerun-if-env-changed={}\n", name)),
                "{}",
                stdout
            );
        }
    }

    // Each step's variables, and the sources its compiles must cover.
    let steps: &[(&[(&str, &str)], Option<&str>, &[&str])] = &[
        (&[("CXXFLAGS", "-O3")], None, &[]),
        (
            &[("CXXFLAGS", "-DPROBE")],
            None,
            &["a.cpp", "b.cpp", "c.cpp", "tokens.cpp", "syntax.cpp"],
        ),
        (&[("CXXFLAGS", "-DPROBE")], None, &[]),
        (&[("CXXFLAGS", "-DPROBE")], Some("platform/a.h"), &["a.cpp"]),
        (&[("CXXFLAGS", "-DPROBE")], Some("src/b.cpp"), &["b.cpp"]),
        (
            &[("HOST_CXXFLAGS", "-DPROBE -DMORE")],
            None,
            &["a.cpp", "b.cpp", "c.cpp", "tokens.cpp", "syntax.cpp"],
        ),
    ];
    for (vars, edited, rebuilt) in steps {
        if let Some(path) = edited {
            fixture.edit(path);
        }
        let mut vars = vars.to_vec();
        vars.push(("CXX", cxx));
        assert_ok(&fixture.run(&vars));
        let compiles = fixture.compiles();
        let compiled: Vec<PathBuf> = compiles.iter().map(|c| chunk_of(c)).collect();
        for chunk in fixture.chunks() {
            let stale = rebuilt.iter().any(|source| includes(&chunk, source));
            assert_eq!(
                compiled.contains(&chunk),
                stale,
                "{:?} after {:?} {:?}",
                chunk,
                vars,
                edited
            );
        }
        let flags = vars
            .iter()
            .find(|v| v.0.ends_with("CXXFLAGS"))
            .map_or("", |v| v.1);
        assert!(
            compiles.iter().all(|c| c.contains(flags)),
            "{:?} lacks {}",
            compiles,
            flags
        );
    }
}

#[test]
fn an_error_thrown_below_a_chunk_without_exceptions_reaches_the_bridge() {
    let fixture = Fixture::new("unwind");
    // As in the core: the thrower and the bridge in the hot tier, and a
    // frame between them, holding a destructor, in the rest.
    let sources = [
        (
            "platform/internal_error.cpp",
            "#include <stdexcept>\n[[noreturn]] void korvo_fail() { throw std::runtime_error(\"reached\"); }\n",
        ),
        (
            "src/b.cpp",
            "struct Held { ~Held(); };\nHeld::~Held() {}\n[[noreturn]] void korvo_fail();\nint korvo_b() { Held held; korvo_fail(); }\n",
        ),
        (
            "src/lib.cpp",
            "#include <cstdio>\n#include <exception>\nint korvo_b();\nint main() {\n  try { return korvo_b(); } catch (const std::exception& e) { std::puts(e.what()); }\n}\n",
        ),
    ];
    for (path, text) in sources {
        fs::write(fixture.root.join(path), text).unwrap();
    }
    assert_ok(&fixture.run(&[("CXX", &fixture.logged_cxx())]));
    let rest = fixture
        .compiles()
        .into_iter()
        .find(|c| includes(&chunk_of(c), "src/b.cpp"));
    assert!(rest.is_some_and(|c| NO_EXCEPTION_FLAGS.iter().all(|f| c.contains(f))));
    let cxx = std::env::var("CXX").unwrap_or("c++".into());
    let program = fixture.root.join("program");
    let link = Command::new(&cxx)
        .arg(fixture.root.join("out/libkorvo_core.a"))
        .arg("-o")
        .arg(&program)
        .output()
        .unwrap();
    assert_ok(&link);
    let run = Command::new(&program).output().unwrap();
    assert!(run.status.success(), "{}", text(&run.stderr));
    assert_eq!(text(&run.stdout), "reached\n");
}

#[test]
fn only_gcc_gets_its_own_flags() {
    let fixture = Fixture::new("family");
    let real = std::env::var("CXX").unwrap_or("c++".into());
    // Compilers that preprocess the probe to nothing, or fail on it, and
    // compile as the real one does.
    let quiet = format!(
        "case \" $* \" in *\" -E \"*) exit 0;; esac\nexec {} \"$@\"",
        real
    );
    let failing = format!(
        "case \" $* \" in *\" -E \"*) exit 1;; esac\nexec {} \"$@\"",
        real
    );
    for (name, body) in [("quiet-cxx", quiet), ("failing-cxx", failing)] {
        let cxx = format!(
            "{} {}",
            fixture.root.join("logged").display(),
            fixture.script(name, &body)
        );
        assert_ok(&fixture.run(&[("CXX", &cxx)]));
        let compiles = fixture.compiles();
        assert_eq!(compiles.len(), 3, "{}: {:?}", name, compiles);
        let gcc_only = GCC_FLAGS
            .iter()
            .chain(GCC_TIER_FLAGS.iter().copied().flatten());
        let gcc_only: Vec<&str> = gcc_only.copied().collect();
        assert!(
            compiles
                .iter()
                .all(|c| gcc_only.iter().all(|f| !c.contains(f))),
            "{}: {:?}",
            name,
            compiles
        );
    }
    if is_gcc(&real) {
        assert_ok(&fixture.run(&[("CXX", &fixture.logged_cxx())]));
        let compiles = fixture.compiles();
        assert_eq!(compiles.len(), 3, "{:?}", compiles);
        assert!(
            compiles
                .iter()
                .all(|c| GCC_FLAGS.iter().all(|f| c.contains(f))),
            "{:?}",
            compiles
        );
    }
}

#[test]
fn a_compiler_that_cannot_start_or_fails_ends_the_script_with_one_line() {
    let fixture = Fixture::new("failure");
    let broken = fixture.script("broken-cxx", "echo 'broken-cxx: no luck today' >&2\nexit 3");
    let missing = fixture
        .root
        .join("missing-cxx")
        .to_string_lossy()
        .into_owned();
    let chooser = "CXX_x86_64-unknown-linux-gnu, CXX_x86_64_unknown_linux_gnu, HOST_CXX, CXX";
    // The variable set, the compiler's own output, and the driver's line.
    let cases = [
        (
            "CXX",
            missing.clone(),
            "",
            format!(
                "error: could not start the C++ compiler `{}` (from CXX; chosen by {}): ",
                missing, chooser
            ),
        ),
        (
            "HOST_CXX",
            format!("{} -m64", broken),
            "broken-cxx: no luck today\n",
            format!(
                "error: the C++ compiler `{} -m64` (from HOST_CXX; chosen by {}) failed on ",
                broken, chooser
            ),
        ),
    ];
    for (var, value, passed_through, line) in cases {
        let output = fixture.run(&[(var, &value)]);
        assert_eq!(output.status.code(), Some(1), "{} = {}", var, value);
        let stderr = text(&output.stderr);
        let (before, last) = stderr
            .trim_end()
            .rsplit_once('\n')
            .unwrap_or(("", stderr.trim_end()));
        assert!(
            last.starts_with(&line),
            "{:?} does not start with {:?}",
            last,
            line
        );
        assert!(stderr.starts_with(passed_through), "{:?}", stderr);
        assert!(
            before.lines().all(|l| l == passed_through.trim_end()),
            "{:?}",
            stderr
        );
        assert!(
            !stderr.contains("panicked") && !stderr.contains("backtrace"),
            "{}",
            stderr
        );
    }
}
