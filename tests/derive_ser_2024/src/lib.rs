//! Builds the tests of `tests/derive_ser` under the 2024 edition; see the
//! `[[test]]` entries of the manifest.
