//! The tests are in `tests/`; `tests/derive_ser_2024` builds the same
//! files under the 2024 edition.
