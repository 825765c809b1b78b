//! Runs every case in `cases/` through rustc; see the crate docs for the
//! expectation format.

use korvo_compile_fail::{case_files, check_all, Toolchain};
use std::path::Path;

#[test]
fn every_case_reports_exactly_its_expected_errors() {
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("cases");
    let out = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile_fail");
    let toolchain = Toolchain::locate().unwrap_or_else(|e| panic!("{e}"));
    let cases = case_files(&dir).unwrap_or_else(|e| panic!("{e}"));
    assert!(!cases.is_empty(), "no cases in {}", dir.display());
    let failed: Vec<String> = check_all(&toolchain, &cases, &out)
        .into_iter()
        .filter_map(|(case, result)| result.err().map(|r| format!("{}:\n{r}", case.display())))
        .collect();
    assert!(
        failed.is_empty(),
        "{} of {} cases failed (compiled with {} and {}):\n\n{}",
        failed.len(),
        cases.len(),
        toolchain.derive.display(),
        toolchain.runtime.display(),
        failed.join("\n")
    );
}

// The harness itself must fail a case that compiles and one whose errors
// differ, through the same road as the real cases.
#[test]
fn harness_rejects_clean_and_mismatched_cases() {
    let out = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile_fail_self");
    std::fs::create_dir_all(&out).unwrap();
    let toolchain = Toolchain::locate().unwrap_or_else(|e| panic!("{e}"));
    let write = |name: &str, text: &str| {
        let path = out.join(name);
        std::fs::write(&path, text).unwrap();
        path
    };

    let clean = write(
        "clean.rs",
        "#[derive(korvo_derive::Serialize)]\npub struct S;\n//~ ERROR 2:1-2:4 nothing\n",
    );
    let report = toolchain
        .check_case(&clean, &out.join("clean"))
        .unwrap_err();
    assert!(report.contains("compiled without errors"), "{report}");
    assert!(report.contains("  - 2:1-2:4 nothing"), "{report}");

    let source = "#[derive(korvo_derive::Serialize)]\n#[korvo(bogus)]\npub struct S;\n";
    let wrong = write(
        "wrong.rs",
        &format!("{source}//~ ERROR 2:9-2:15 unknown korvo container attribute `bogus`\n"),
    );
    let report = toolchain
        .check_case(&wrong, &out.join("wrong"))
        .unwrap_err();
    assert!(!report.contains("compiled without errors"), "{report}");
    assert!(
        report.contains("  + 2:9-2:14 unknown korvo container attribute `bogus`    [at `bogus`]"),
        "{report}"
    );

    let right = write(
        "right.rs",
        &format!("{source}//~ ERROR 2:9-2:14 unknown korvo container attribute `bogus`\n"),
    );
    assert_eq!(toolchain.check_case(&right, &out.join("right")), Ok(()));

    let silent = write("silent.rs", "pub struct S;\n");
    let report = toolchain
        .check_case(&silent, &out.join("silent"))
        .unwrap_err();
    assert!(report.contains("expects no error"), "{report}");
}
