//! Compiles the C++ core for the host and links it in statically.
//!
//! The core is always optimised, whatever the profile: a proc-macro runs in
//! the user's build, and a debug core would slow every derive. Objects are
//! rebuilt only when their source or a header they include has changed.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command};
use std::time::SystemTime;

const SOURCE_DIRS: &[&str] = &["platform", "src"];

fn main() {
    let root = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=AR");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");

    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        println!("cargo:rerun-if-changed={}", dir);
        collect_sources(&root.join(dir), &mut sources);
    }
    sources.sort();

    let objects_dir = out.join("objects");
    fs::create_dir_all(&objects_dir).unwrap();
    let extra: Vec<String> = env::var("CXXFLAGS")
        .map(|f| f.split_whitespace().map(String::from).collect())
        .unwrap_or_default();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or_else(|| std::thread::available_parallelism().map_or(4, |n| n.get()));

    let mut objects = Vec::new();
    let mut running: Vec<(Child, PathBuf, SystemTime)> = Vec::new();
    for source in &sources {
        let rel = source.strip_prefix(&root).unwrap();
        let name = rel.to_string_lossy().replace(['/', '\\'], "_");
        let object = objects_dir.join(format!("{}.o", name));
        let depfile = objects_dir.join(format!("{}.d", name));
        objects.push(object.clone());
        if up_to_date(&object, &depfile) {
            continue;
        }
        while running.len() >= jobs {
            finish(running.remove(0));
        }
        let started = SystemTime::now();
        let child = Command::new(&cxx)
            .args([
                "-std=c++20",
                "-O2",
                "-DNDEBUG",
                "-fPIC",
                "-fvisibility=hidden",
            ])
            .args(&extra)
            .arg("-I")
            .arg(&root)
            .arg("-MMD")
            .arg("-MF")
            .arg(&depfile)
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(&object)
            .spawn()
            .unwrap_or_else(|e| panic!("cannot run the C++ compiler `{}`: {}", cxx, e));
        running.push((child, object, started));
    }
    for job in running {
        finish(job);
    }

    let archive = out.join("libkorvo_core.a");
    let _ = fs::remove_file(&archive);
    let status = Command::new(&ar)
        .arg("crs")
        .arg(&archive)
        .args(&objects)
        .status()
        .unwrap();
    assert!(status.success(), "`{} crs` failed", ar);

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=korvo_core");
    let target = env::var("TARGET").unwrap_or_default();
    let cxx_runtime = if target.contains("apple") || target.contains("freebsd") {
        "c++"
    } else {
        "stdc++"
    };
    println!("cargo:rustc-link-lib=dylib={}", cxx_runtime);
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

// The object is dated from when its compile started, so a source saved while
// it compiled is still newer than the object and gets rebuilt next time.
fn finish((mut child, object, started): (Child, PathBuf, SystemTime)) {
    let status = child.wait().unwrap();
    if !status.success() {
        let _ = fs::remove_file(&object);
        panic!("compiling {} failed", object.display());
    }
    if let Ok(file) = fs::File::options().write(true).open(&object) {
        let _ = file.set_modified(started);
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

// The compiler's depfile lists the source and every header it read.
fn up_to_date(object: &Path, depfile: &Path) -> bool {
    let (Some(built), Ok(deps)) = (modified(object), fs::read_to_string(depfile)) else {
        return false;
    };
    let Some((_, inputs)) = deps.split_once(": ") else {
        return false;
    };
    inputs
        .split_whitespace()
        .filter(|w| *w != "\\")
        .all(|input| modified(Path::new(input)).is_some_and(|t| t <= built))
}
