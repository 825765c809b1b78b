//! Compile-fail harness: every case file in `cases/` is compiled by rustc
//! against the `korvo_derive` and `korvo` that cargo built, and the errors
//! rustc reports must be exactly the ones the file expects, at the places it
//! names.
//!
//! # Expectations
//!
//! A case states each error on a comment line of its own:
//!
//! ```text
//! //~ ERROR 12:9-12:14 unknown korvo container attribute `bogus`
//! ```
//!
//! `12:9-12:14` is the error's primary span as rustc reports it: the line and
//! column of its first character, then those just after its last character
//! (lines and columns count from 1, columns in characters). The rest of the
//! line after one blank is the message, compared byte for byte; a message of
//! exactly `*` matches any text, for the parser's own wording, which is not
//! fixed. The comment lines list the errors in the order rustc must emit
//! them, which within one derive is the order the derive records them.
//!
//! Every case must expect at least one error, so a case that compiles fails.
//! Warnings are silenced and not compared. rustc's closing "aborting due to"
//! line is not an error of its own.

pub mod json;

use json::Json;
use std::ffi::OsString;
use std::fmt;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::SystemTime;

/// A place in a file: line and column, both from 1, columns in characters.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Pos {
    pub line: u32,
    pub column: u32,
}

/// A primary span: its first character and the place after its last one.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Range {
    pub start: Pos,
    pub end: Pos,
}

impl fmt::Display for Range {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let (s, e) = (self.start, self.end);
        write!(f, "{}:{}-{}:{}", s.line, s.column, e.line, e.column)
    }
}

/// One `//~ ERROR` line of a case.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Expected {
    pub range: Range,
    pub message: String,
}

/// One error that rustc reported.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Reported {
    /// The primary span's file and range; absent for an error without one.
    pub place: Option<(String, Range)>,
    pub message: String,
}

const MARKER: &str = "//~";

/// The expectations of a case, in order. A malformed `//~` line is an error.
pub fn parse_expectations(source: &str) -> Result<Vec<Expected>, String> {
    let mut out = Vec::new();
    for (i, line) in source.lines().enumerate() {
        let Some(rest) = line.trim_start().strip_prefix(MARKER) else {
            continue;
        };
        let bad = |why: &str| format!("line {}: {why}: {line}", i + 1);
        let rest = rest
            .strip_prefix(" ERROR ")
            .ok_or_else(|| bad("expected `//~ ERROR `"))?;
        let (range, message) = rest.split_once(' ').ok_or_else(|| bad("no message"))?;
        let range = parse_range(range).ok_or_else(|| bad("expected `line:col-line:col`"))?;
        if message.is_empty() {
            return Err(bad("empty message"));
        }
        out.push(Expected {
            range,
            message: message.to_string(),
        });
    }
    Ok(out)
}

fn parse_range(text: &str) -> Option<Range> {
    let (start, end) = text.split_once('-')?;
    let pos = |t: &str| -> Option<Pos> {
        let (l, c) = t.split_once(':')?;
        let (line, column) = (l.parse().ok()?, c.parse().ok()?);
        (line > 0 && column > 0).then_some(Pos { line, column })
    };
    Some(Range {
        start: pos(start)?,
        end: pos(end)?,
    })
}

/// The errors in rustc's `--error-format=json` output, in order. Lines that
/// are not JSON diagnostics (an internal compiler error's text, say) are
/// returned in the second list.
pub fn parse_diagnostics(stderr: &str) -> (Vec<Reported>, Vec<String>) {
    let mut errors = Vec::new();
    let mut stray = Vec::new();
    for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
        match json::parse(line).ok().and_then(|d| diagnostic(&d)) {
            Some(Some(error)) => errors.push(error),
            Some(None) => {}
            None => stray.push(line.to_string()),
        }
    }
    (errors, stray)
}

// None: not a diagnostic. Some(None): a diagnostic that is no error of its own.
fn diagnostic(d: &Json) -> Option<Option<Reported>> {
    if let Some(kind) = d.get("$message_type").and_then(Json::as_str) {
        if kind != "diagnostic" {
            return Some(None);
        }
    }
    let message = d.get("message")?.as_str()?;
    let level = d.get("level")?.as_str()?;
    let spans = d.get("spans")?.as_array()?;
    if !level.starts_with("error") || (spans.is_empty() && message.starts_with("aborting due to")) {
        return Some(None);
    }
    let place = spans
        .iter()
        .find(|s| s.get("is_primary").and_then(Json::as_bool) == Some(true));
    let place = match place {
        None => None,
        Some(s) => {
            let num = |k: &str| s.get(k).and_then(Json::as_u32);
            let file = s.get("file_name")?.as_str()?.to_string();
            let start = Pos {
                line: num("line_start")?,
                column: num("column_start")?,
            };
            let end = Pos {
                line: num("line_end")?,
                column: num("column_end")?,
            };
            Some((file, Range { start, end }))
        }
    };
    Some(Some(Reported {
        place,
        message: message.to_string(),
    }))
}

fn matches(want: &Expected, got: &Reported, file: &str) -> bool {
    got.place
        .as_ref()
        .is_some_and(|(f, r)| f == file && *r == want.range)
        && (want.message == "*" || want.message == got.message)
}

/// Compares the two lists in order. None when they agree; otherwise a diff:
/// `  ` both, `- ` expected but missing, `+ ` reported but not expected (with
/// the source text under its span).
pub fn compare(
    expected: &[Expected],
    reported: &[Reported],
    file: &str,
    source: &str,
) -> Option<String> {
    let (n, m) = (expected.len(), reported.len());
    // Longest common subsequence, filled from the back.
    let mut lcs = vec![vec![0usize; m + 1]; n + 1];
    for i in (0..n).rev() {
        for j in (0..m).rev() {
            lcs[i][j] = if matches(&expected[i], &reported[j], file) {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    if lcs[0][0] == n && n == m {
        return None;
    }
    let mut out = String::new();
    let (mut i, mut j) = (0, 0);
    while i < n || j < m {
        if i < n && j < m && matches(&expected[i], &reported[j], file) {
            out += &format!("    {} {}\n", expected[i].range, expected[i].message);
            i += 1;
            j += 1;
        } else if j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j]) {
            out += &format!("  + {}\n", describe(&reported[j], file, source));
            j += 1;
        } else {
            out += &format!("  - {} {}\n", expected[i].range, expected[i].message);
            i += 1;
        }
    }
    Some(out)
}

fn describe(error: &Reported, file: &str, source: &str) -> String {
    match &error.place {
        None => format!("(no span) {}", error.message),
        Some((f, r)) if f != file => format!("{f}:{r} {}", error.message),
        Some((_, r)) => format!("{r} {}    [at `{}`]", error.message, snippet(source, *r)),
    }
}

// The source text under a range, cut to its first line and a sane length.
fn snippet(source: &str, r: Range) -> String {
    let Some(line) = source.lines().nth(r.start.line as usize - 1) else {
        return String::from("?");
    };
    let from = r.start.column as usize - 1;
    let text: String = if r.end.line == r.start.line {
        line.chars()
            .skip(from)
            .take((r.end.column as usize).saturating_sub(from + 1))
            .collect()
    } else {
        line.chars().skip(from).collect::<String>() + " ..."
    };
    if text.chars().count() > 60 {
        text.chars().take(57).collect::<String>() + "..."
    } else {
        text
    }
}

/// The compiler and the two crates that the cases are compiled against.
#[derive(Clone, Debug)]
pub struct Toolchain {
    pub rustc: PathBuf,
    pub deps: PathBuf,
    pub derive: PathBuf,
    pub runtime: PathBuf,
}

impl Toolchain {
    /// Finds the proc-macro and the `korvo` rlib in the `deps` directory that
    /// holds the running test binary. Cargo may have left several builds
    /// there; the newest one not written after the test binary is taken, as
    /// in a shared target directory a newer one may be half written by another
    /// build. `RUSTC` names the compiler, else `rustc`.
    pub fn locate() -> Result<Toolchain, String> {
        let exe = std::env::current_exe().map_err(|e| format!("current_exe: {e}"))?;
        let deps = exe
            .parent()
            .ok_or("the test binary has no directory")?
            .to_path_buf();
        let built = fs::metadata(&exe).and_then(|m| m.modified()).ok();
        let prefix = format!("{}korvo_derive-", std::env::consts::DLL_PREFIX);
        let derive = newest(&deps, &prefix, std::env::consts::DLL_SUFFIX, built)?;
        let runtime = newest(&deps, "libkorvo-", ".rlib", built)?;
        let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
        Ok(Toolchain {
            rustc: rustc.into(),
            deps,
            derive,
            runtime,
        })
    }

    /// Compiles one case as a library. Gives whether rustc succeeded and its
    /// diagnostics output.
    pub fn compile(&self, case: &Path, out_dir: &Path) -> Result<(bool, String), String> {
        fs::create_dir_all(out_dir).map_err(|e| format!("{}: {e}", out_dir.display()))?;
        let stem = case
            .file_stem()
            .and_then(|s| s.to_str())
            .ok_or("case without a name")?;
        let mut extern_derive = OsString::from("korvo_derive=");
        extern_derive.push(&self.derive);
        let mut extern_runtime = OsString::from("korvo=");
        extern_runtime.push(&self.runtime);
        let mut deps = OsString::from("dependency=");
        deps.push(&self.deps);
        let output = Command::new(&self.rustc)
            .args([
                "--edition",
                "2021",
                "--crate-type",
                "lib",
                "--error-format=json",
            ])
            .args(["--emit=metadata", "-A", "warnings", "--crate-name"])
            .arg(format!("case_{}", stem.replace('-', "_")))
            .arg("--out-dir")
            .arg(out_dir)
            .arg("-L")
            .arg(deps)
            .arg("--extern")
            .arg(extern_derive)
            .arg("--extern")
            .arg(extern_runtime)
            .arg(case)
            .output()
            .map_err(|e| format!("running {}: {e}", self.rustc.display()))?;
        Ok((
            output.status.success(),
            String::from_utf8_lossy(&output.stderr).into_owned(),
        ))
    }

    /// Compiles one case and checks its errors. Err holds the report.
    pub fn check_case(&self, case: &Path, out_dir: &Path) -> Result<(), String> {
        let source = fs::read_to_string(case).map_err(|e| format!("{}: {e}", case.display()))?;
        let expected = parse_expectations(&source)?;
        if expected.is_empty() {
            return Err(String::from(
                "the case expects no error; every case must fail",
            ));
        }
        let (succeeded, stderr) = self.compile(case, out_dir)?;
        let (reported, stray) = parse_diagnostics(&stderr);
        let mut report = String::new();
        if succeeded {
            report += "compiled without errors, but errors were expected\n";
        }
        for line in &stray {
            report += &format!("  rustc said: {line}\n");
        }
        let file = case.to_str().ok_or("case path is not UTF-8")?;
        if let Some(diff) = compare(&expected, &reported, file, &source) {
            report += "errors differ (`-` expected, missing; `+` reported, unexpected):\n";
            report += &diff;
        }
        if report.is_empty() {
            Ok(())
        } else {
            Err(report)
        }
    }
}

// The newest `prefix` + hash + `suffix` in `dir` modified no later than
// `not_after`; the newest of all when none is that old.
fn newest(
    dir: &Path,
    prefix: &str,
    suffix: &str,
    not_after: Option<SystemTime>,
) -> Result<PathBuf, String> {
    let entries = fs::read_dir(dir).map_err(|e| format!("{}: {e}", dir.display()))?;
    // Ranked by (old enough, modified): old enough wins, then the newer.
    let mut best: Option<((bool, SystemTime), PathBuf)> = None;
    for entry in entries.flatten() {
        let name = entry.file_name();
        let Some(name) = name.to_str() else { continue };
        let Some(hash) = name
            .strip_prefix(prefix)
            .and_then(|r| r.strip_suffix(suffix))
        else {
            continue;
        };
        if hash.is_empty() || !hash.bytes().all(|b| b.is_ascii_hexdigit()) {
            continue;
        }
        let Ok(modified) = entry.metadata().and_then(|m| m.modified()) else {
            continue;
        };
        let rank = (not_after.is_none_or(|t| modified <= t), modified);
        if best.as_ref().is_none_or(|(r, _)| rank > *r) {
            best = Some((rank, entry.path()));
        }
    }
    best.map(|(_, p)| p)
        .ok_or_else(|| format!("no {prefix}*{suffix} in {}", dir.display()))
}

/// The case files of `dir` (`*.rs`), sorted by name.
pub fn case_files(dir: &Path) -> Result<Vec<PathBuf>, String> {
    let entries = fs::read_dir(dir).map_err(|e| format!("{}: {e}", dir.display()))?;
    let mut cases: Vec<PathBuf> = entries
        .flatten()
        .map(|e| e.path())
        .filter(|p| p.extension().is_some_and(|x| x == "rs"))
        .collect();
    cases.sort();
    Ok(cases)
}

/// Checks every case on its own thread, each with its own output directory
/// under `out_root`. Gives each case with its result, in the given order.
pub fn check_all(
    toolchain: &Toolchain,
    cases: &[PathBuf],
    out_root: &Path,
) -> Vec<(PathBuf, Result<(), String>)> {
    std::thread::scope(|scope| {
        let handles: Vec<_> = cases
            .iter()
            .map(|case| {
                let out = out_root.join(case.file_stem().unwrap_or_default());
                scope.spawn(move || toolchain.check_case(case, &out))
            })
            .collect();
        cases
            .iter()
            .cloned()
            .zip(
                handles
                    .into_iter()
                    .map(|h| h.join().unwrap_or_else(|_| Err("panicked".into()))),
            )
            .collect()
    })
}

#[cfg(test)]
mod tests {
    use super::*;

    fn at(l1: u32, c1: u32, l2: u32, c2: u32) -> Range {
        Range {
            start: Pos {
                line: l1,
                column: c1,
            },
            end: Pos {
                line: l2,
                column: c2,
            },
        }
    }

    #[test]
    fn reads_expectation_lines() {
        let source = "struct S;\n  //~ ERROR 12:9-13:1 unknown `x` - y\n// ~ ERROR 1:1-1:2 no\n";
        let want = vec![Expected {
            range: at(12, 9, 13, 1),
            message: "unknown `x` - y".into(),
        }];
        assert_eq!(parse_expectations(source), Ok(want));
        for bad in [
            "//~ ERROR 12:9 msg",
            "//~ ERROR 12:9-12:x msg",
            "//~ ERROR 0:9-12:10 msg",
            "//~ WARN 1:1-1:2 msg",
            "//~ ERROR 1:1-1:2",
            "//~ ERROR 1:1-1:2 ",
        ] {
            assert!(parse_expectations(bad).is_err(), "accepted {bad:?}");
        }
    }

    #[test]
    fn reads_errors_and_skips_the_rest() {
        let stderr = concat!(
            r#"{"$message_type":"diagnostic","message":"a \"b\"","level":"error","spans":[{"file_name":"x.rs","line_start":3,"column_start":9,"line_end":3,"column_end":14,"is_primary":false},{"file_name":"c.rs","line_start":4,"column_start":2,"line_end":5,"column_end":1,"is_primary":true}],"children":[]}"#,
            "\n",
            r#"{"$message_type":"diagnostic","message":"unused","level":"warning","spans":[],"children":[]}"#,
            "\n",
            r#"{"$message_type":"diagnostic","message":"no span","level":"error","spans":[],"children":[]}"#,
            "\n",
            r#"{"$message_type":"diagnostic","message":"aborting due to 2 previous errors","level":"error","spans":[],"children":[]}"#,
            "\n",
            r#"{"$message_type":"diagnostic","message":"For more information","level":"failure-note","spans":[],"children":[]}"#,
            "\nthread 'rustc' panicked\n\n",
        );
        let (errors, stray) = parse_diagnostics(stderr);
        assert_eq!(
            errors,
            vec![
                Reported {
                    place: Some(("c.rs".into(), at(4, 2, 5, 1))),
                    message: "a \"b\"".into()
                },
                Reported {
                    place: None,
                    message: "no span".into()
                },
            ]
        );
        assert_eq!(stray, vec!["thread 'rustc' panicked".to_string()]);
    }

    #[test]
    fn compares_in_order_with_file_span_and_text() {
        let source = "#[korvo(bogus)]\nstruct S;\n";
        let want = |r, m: &str| Expected {
            range: r,
            message: m.into(),
        };
        let got = |f: &str, r, m: &str| Reported {
            place: Some((f.into(), r)),
            message: m.into(),
        };
        let expected = [want(at(1, 9, 1, 14), "a"), want(at(2, 1, 2, 7), "*")];
        let agree = [
            got("c.rs", at(1, 9, 1, 14), "a"),
            got("c.rs", at(2, 1, 2, 7), "any"),
        ];
        assert_eq!(compare(&expected, &agree, "c.rs", source), None);

        let swapped = [agree[1].clone(), agree[0].clone()];
        let diff = compare(&expected, &swapped, "c.rs", source).unwrap();
        assert!(diff.contains("  + 2:1-2:7 any    [at `struct`]"), "{diff}");
        assert!(diff.contains("  - 2:1-2:7 *"), "{diff}");

        let wrong = [
            got("c.rs", at(1, 9, 1, 15), "a"),
            got("other.rs", at(2, 1, 2, 7), "b"),
            got("c.rs", at(2, 1, 2, 7), "b"),
        ];
        let diff = compare(&expected, &wrong, "c.rs", source).unwrap();
        let lines: Vec<&str> = diff.lines().collect();
        assert_eq!(
            lines,
            [
                "  + 1:9-1:15 a    [at `bogus)`]",
                "  + other.rs:2:1-2:7 b",
                "  - 1:9-1:14 a",
                "    2:1-2:7 *",
            ]
        );
        assert!(compare(&expected, &agree[..1], "c.rs", source).is_some());
    }
}
