//! The driver's rules, on maps and lists instead of the real environment.

use korvo_build_driver::driver::{
    assign_chunks, chunk_count, depfile_inputs, run_pool, source_cost, split_words,
    tier_chunk_counts, tier_of, tiered_chunks, Config, HOT_SOURCES, WARM_SOURCES,
};
use std::collections::HashMap;
use std::path::{Path, PathBuf};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Condvar, Mutex};
use std::time::Duration;

const TARGET: &str = "x86_64-unknown-linux-gnu";

fn config(vars: &[(String, &str)]) -> Config {
    let mut map: HashMap<String, String> = vars
        .iter()
        .map(|(k, v)| (k.clone(), v.to_string()))
        .collect();
    for (k, v) in [
        ("CARGO_MANIFEST_DIR", "/root"),
        ("OUT_DIR", "/out"),
        ("TARGET", TARGET),
    ] {
        map.insert(k.to_string(), v.to_string());
    }
    Config::from_env(&|name: &str| map.get(name).cloned()).unwrap()
}

#[test]
fn the_most_specific_variable_wins_for_each_tool() {
    // Which of the four variables are set, and which must be chosen.
    let cases: &[(&[usize], Option<usize>)] = &[
        (&[], None),
        (&[3], Some(3)),
        (&[2, 3], Some(2)),
        (&[1, 2, 3], Some(1)),
        (&[0, 1, 2, 3], Some(0)),
        (&[0, 3], Some(0)),
        (&[1, 3], Some(1)),
    ];
    let reads: &[(&str, &str, fn(&Config) -> String)] = &[
        ("CXX", "c++", |c| c.cxx.words.join(" ")),
        ("CXXFLAGS", "", |c| c.flags.join(" ")),
        ("AR", "ar", |c| c.ar.words.join(" ")),
    ];
    for (base, default, read) in reads {
        let names = [
            format!("{}_{}", base, TARGET),
            format!("{}_x86_64_unknown_linux_gnu", base),
            format!("HOST_{}", base),
            base.to_string(),
        ];
        for (set, chosen) in cases {
            // Each variable holds its own name, so the value shows which won.
            let vars: Vec<(String, &str)> = set
                .iter()
                .map(|&i| (names[i].clone(), names[i].as_str()))
                .collect();
            let expected = chosen.map_or(default.to_string(), |i| names[i].clone());
            assert_eq!(
                read(&config(&vars)),
                expected,
                "{} with {:?} set",
                base,
                set
            );
        }
    }
}

#[test]
fn a_blank_variable_counts_as_unset() {
    let config = config(&[
        (format!("CXX_{}", TARGET), "  "),
        ("CXX".to_string(), "g++"),
    ]);
    assert_eq!(config.cxx.words, ["g++"]);
    assert_eq!(config.cxx.from.as_deref(), Some("CXX"));
}

#[test]
fn every_choosing_variable_is_named() {
    let config = config(&[]);
    let expected = [
        "CXX_x86_64-unknown-linux-gnu",
        "CXX_x86_64_unknown_linux_gnu",
        "HOST_CXX",
        "CXX",
    ];
    assert_eq!(config.cxx.names, expected);
    assert_eq!(config.cxx.from, None);
}

#[test]
fn commands_and_flags_split_on_whitespace() {
    let cases: &[(&str, &[&str])] = &[
        ("g++", &["g++"]),
        ("ccache g++", &["ccache", "g++"]),
        ("  g++\t-m64 \n", &["g++", "-m64"]),
        (
            "-O3   -DPROBE=1 -march=native",
            &["-O3", "-DPROBE=1", "-march=native"],
        ),
        ("", &[]),
    ];
    for (value, words) in cases {
        assert_eq!(split_words(value), *words, "{:?}", value);
    }
    let config = config(&[
        ("CXX".to_string(), "ccache g++ -m64"),
        ("CXXFLAGS".to_string(), "-g -DX"),
    ]);
    assert_eq!(config.cxx.words, ["ccache", "g++", "-m64"]);
    assert_eq!(config.flags, ["-g", "-DX"]);
}

fn files(costs: &[u64]) -> Vec<(PathBuf, u64)> {
    costs
        .iter()
        .enumerate()
        .map(|(i, &c)| (PathBuf::from(format!("f{:02}.cpp", i)), c))
        .collect()
}

fn chunk_cost(chunk: &[PathBuf], costs: &[(PathBuf, u64)]) -> u64 {
    chunk
        .iter()
        .map(|p| costs.iter().find(|c| &c.0 == p).unwrap().1)
        .sum()
}

#[test]
fn chunks_do_not_depend_on_the_order_sources_are_found() {
    let costs = files(&[7, 3, 3, 9, 1, 1, 4, 3, 8, 2, 2, 5, 3, 6, 1]);
    let expected = assign_chunks(&costs, 4);
    let mut reversed = costs.clone();
    reversed.reverse();
    let mut rotated = costs.clone();
    rotated.rotate_left(5);
    assert_eq!(assign_chunks(&reversed, 4), expected);
    assert_eq!(assign_chunks(&rotated, 4), expected);
    for chunk in &expected {
        assert!(
            chunk
                .windows(2)
                .all(|w| w[0].as_os_str() < w[1].as_os_str()),
            "{:?} is not in path order",
            chunk
        );
    }
}

#[test]
fn chunks_hold_every_source_once_and_are_balanced() {
    let sets: &[&[u64]] = &[
        &[7, 3, 3, 9, 1, 1, 4, 3, 8, 2, 2, 5, 3, 6, 1],
        &[25, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],
        &[5, 5, 5, 5, 5, 5, 5, 5],
        &[1, 2, 3],
    ];
    for costs in sets {
        let costs = files(costs);
        let largest = costs.iter().map(|c| c.1).max().unwrap();
        for count in 1..=8 {
            let chunks = assign_chunks(&costs, count);
            assert_eq!(
                chunks.len(),
                count.min(costs.len()),
                "{:?} in {}",
                costs,
                count
            );
            let mut all: Vec<PathBuf> = chunks.concat();
            all.sort();
            assert_eq!(all, costs.iter().map(|c| c.0.clone()).collect::<Vec<_>>());
            let totals: Vec<u64> = chunks.iter().map(|c| chunk_cost(c, &costs)).collect();
            let spread = totals.iter().max().unwrap() - totals.iter().min().unwrap();
            assert!(
                spread <= largest,
                "{:?} in {} chunks: {:?}",
                costs,
                count,
                totals
            );
        }
    }
}

#[test]
fn a_source_costs_its_code_not_its_tables() {
    let code = "int f(int x) {\n  return x * 2;\n}\n".repeat(200);
    let table = "{0x41, 0x5A}, {0xC0, 0xD6},\n\n".repeat(2000);
    let cost = source_cost(&code);
    assert!(cost > 1, "{}", cost);
    assert_eq!(source_cost(&(code.clone() + &table)), cost);
    assert_eq!(source_cost(&table), 1);
    assert!(source_cost(&code.repeat(2)) >= 2 * cost - 1);
}

#[test]
fn an_explicit_instantiation_costs_a_few_units() {
    let template = "template <class T>\nstruct Box { T* p; };\n";
    let base = source_cost(template);
    let three = "template class Box<A>;\ntemplate class Box<B>;\n  template Box<C>::~Box();\n";
    assert_eq!(source_cost(&(template.to_string() + three)), base + 9);
}

#[test]
fn quoted_templates_cost_their_text_alone() {
    let quotes = "a = quote<\"x\">();\nquote_into<\"y\">(out);\n\
                  quote_spanned<\"z\">(s);\nquote_spanned_into<\"w\">(out, s);\n"
        .repeat(100);
    let plain: String = quotes
        .chars()
        .map(|c| if c == '\n' { c } else { 'z' })
        .collect();
    assert!(source_cost(&plain) > 1);
    assert_eq!(source_cost(&quotes), source_cost(&plain));
}

#[test]
fn tiers_share_the_chunks_by_cost() {
    // Hot, warm and cold cost, chunks, chunks per tier.
    let cases = [
        ([45, 0, 170], 4, [1, 0, 3]),
        ([45, 0, 170], 8, [2, 0, 6]),
        ([45, 0, 170], 2, [1, 0, 1]),
        ([45, 0, 170], 1, [1, 0, 1]),
        ([900, 0, 100], 4, [3, 0, 1]),
        ([40, 50, 80], 4, [1, 1, 2]),
        ([40, 50, 80], 8, [2, 2, 4]),
        ([40, 50, 80], 1, [1, 1, 1]),
        ([40, 40, 40], 4, [2, 1, 1]),
        ([0, 0, 170], 4, [0, 0, 4]),
        ([45, 0, 0], 3, [3, 0, 0]),
        ([0, 0, 0], 4, [0, 0, 0]),
    ];
    for (costs, count, expected) in cases {
        assert_eq!(
            tier_chunk_counts(costs, count),
            expected,
            "{:?} in {}",
            costs,
            count
        );
    }
}

#[test]
fn no_chunk_mixes_tiers() {
    let root = Path::new("/root");
    let listed = HOT_SOURCES.iter().chain(WARM_SOURCES);
    let mut costs: Vec<(PathBuf, u64)> = listed.map(|h| (root.join(h), 3)).collect();
    costs.extend(files(&[7, 3, 3, 9, 1, 1, 4, 3, 8, 2, 2, 5, 3, 6, 1]));
    for count in 1..=8 {
        let chunks = tiered_chunks(root, &costs, count);
        assert_eq!(chunks.len(), count.max(3), "{} chunks", count);
        for chunk in &chunks {
            assert!(
                chunk.files.iter().all(|p| tier_of(root, p) == chunk.tier),
                "{:?} in tier {}",
                chunk.files,
                chunk.tier
            );
        }
        let mut all: Vec<PathBuf> = chunks.into_iter().flat_map(|c| c.files).collect();
        all.sort();
        let mut expected: Vec<PathBuf> = costs.iter().map(|c| c.0.clone()).collect();
        expected.sort();
        assert_eq!(all, expected);
    }
}

#[test]
fn every_listed_source_exists() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    for (tier, list) in [HOT_SOURCES, WARM_SOURCES].iter().enumerate() {
        for source in *list {
            assert!(root.join(source).is_file(), "{} is not a source", source);
            assert_eq!(tier_of(&root, &root.join(source)), tier, "{}", source);
        }
    }
    assert_eq!(tier_of(&root, &root.join("src/bound.cpp")), 2);
}

#[test]
fn chunks_follow_jobs_up_to_a_few() {
    let cases = [(0, 1), (1, 1), (2, 2), (4, 4), (6, 6), (8, 6), (64, 6)];
    for (jobs, chunks) in cases {
        assert_eq!(chunk_count(jobs), chunks, "{} jobs", jobs);
    }
}

#[test]
fn the_pool_runs_every_job_once() {
    let runs: Vec<AtomicUsize> = (0..50).map(|_| AtomicUsize::new(0)).collect();
    let jobs: Vec<usize> = (0..50).collect();
    let result: Result<(), ()> = run_pool(&jobs, 4, |&i| {
        runs[i].fetch_add(1, Ordering::SeqCst);
        Ok(())
    });
    assert_eq!(result, Ok(()));
    assert!(runs.iter().all(|r| r.load(Ordering::SeqCst) == 1));
}

#[test]
fn a_long_job_does_not_hold_up_the_others() {
    // Job 0 finishes only once jobs 1..=5 have: a pool that waits for its
    // oldest job before starting the next one never gets there.
    let done = Mutex::new(0);
    let changed = Condvar::new();
    let jobs: Vec<usize> = (0..6).collect();
    let result = run_pool(&jobs, 2, |&i| {
        let mut done = done.lock().unwrap();
        if i != 0 {
            *done += 1;
            changed.notify_all();
            return Ok(());
        }
        let (done, wait) = changed
            .wait_timeout_while(done, Duration::from_secs(60), |d| *d < 5)
            .unwrap();
        if wait.timed_out() {
            return Err(format!(
                "only {} of the short jobs ran beside the long one",
                *done
            ));
        }
        Ok(())
    });
    assert_eq!(result, Ok(()));
}

#[test]
fn the_pool_reports_the_first_failure_and_starts_nothing_after() {
    let ran = Mutex::new(Vec::new());
    let jobs = [Ok(()), Err("first"), Err("second"), Ok(())];
    let result = run_pool(&jobs, 1, |job| {
        ran.lock().unwrap().push(*job);
        *job
    });
    assert_eq!(result, Err("first"));
    assert_eq!(*ran.lock().unwrap(), [Ok(()), Err("first")]);
    let many: Vec<usize> = (0..40).collect();
    let result = run_pool(&many, 4, |&i| if i % 9 == 4 { Err(i) } else { Ok(()) });
    assert!(matches!(result, Err(i) if i % 9 == 4), "{:?}", result);
}

#[test]
fn depfiles_list_their_inputs() {
    let cases: &[(&str, &[&str])] = &[
        ("a.o: a.cpp b.h\n", &["a.cpp", "b.h"]),
        ("a.o: a.cpp \\\n  b.h \\\n c.h\n", &["a.cpp", "b.h", "c.h"]),
        ("a.o: my\\ dir/a.cpp x$$y.h\n", &["my dir/a.cpp", "x$y.h"]),
    ];
    for (text, inputs) in cases {
        let expected: Vec<PathBuf> = inputs.iter().map(PathBuf::from).collect();
        assert_eq!(depfile_inputs(text), expected, "{:?}", text);
    }
    // Without a target, nothing listed can be trusted: the object is rebuilt.
    assert!(depfile_inputs("garbage").iter().any(|p| !p.exists()));
}
