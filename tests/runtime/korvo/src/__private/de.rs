//! Deserialization helpers of derived code; filled in with the `de` traits.
