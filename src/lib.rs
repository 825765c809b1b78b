//! The compiler's door into the derive core, which is written in C++.
//!
//! Each derive call encodes the item's tokens (see `src/abi.h`), hands them
//! to the core, and rebuilds the answer as compiler tokens. Spans cross as
//! ids into a table kept here for the length of one call.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::str::FromStr;

const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_OPEN: u8 = 3;
const TAG_CLOSE: u8 = 4;
const STATUS_OK: i32 = 0;

#[repr(C)]
struct Buffer {
    data: *mut u8,
    len: usize,
}

type Entry = unsafe extern "C" fn(*const u8, usize, u32, *mut Buffer) -> i32;

extern "C" {
    fn korvo_derive_serialize(input: *const u8, len: usize, spans: u32, out: *mut Buffer) -> i32;
    fn korvo_derive_deserialize(input: *const u8, len: usize, spans: u32, out: *mut Buffer) -> i32;
    fn korvo_buffer_free(buffer: Buffer);
}

#[proc_macro_derive(Serialize, attributes(korvo))]
pub fn derive_serialize(input: TokenStream) -> TokenStream {
    expand(input, korvo_derive_serialize)
}

#[proc_macro_derive(Deserialize, attributes(korvo))]
pub fn derive_deserialize(input: TokenStream) -> TokenStream {
    expand(input, korvo_derive_deserialize)
}

fn expand(input: TokenStream, entry: Entry) -> TokenStream {
    let mut spans = Vec::new();
    let mut bytes = Vec::new();
    encode(input, &mut bytes, &mut spans);
    let count = u32::try_from(spans.len()).expect("too many tokens in one item");
    let mut out = Buffer {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: the core reads exactly `len` bytes of `bytes` and writes a
    // buffer it allocated (or a null one) into `out`; it never unwinds.
    let status = unsafe { entry(bytes.as_ptr(), bytes.len(), count, &mut out) };
    let answer: &[u8] = if out.data.is_null() {
        &[]
    } else {
        // SAFETY: `out` describes `len` initialised bytes owned by the core
        // until korvo_buffer_free below.
        unsafe { std::slice::from_raw_parts(out.data, out.len) }
    };
    let result = if status == STATUS_OK {
        Ok(decode(answer, &spans))
    } else {
        Err(String::from_utf8_lossy(answer).into_owned())
    };
    // SAFETY: `out` came from the core and is released exactly once.
    unsafe { korvo_buffer_free(out) };
    match result {
        Ok(tokens) => tokens,
        Err(message) => panic!("{}", message),
    }
}

fn span_id(spans: &mut Vec<Span>, span: Span) -> [u8; 4] {
    spans.push(span);
    (spans.len() as u32).to_le_bytes()
}

fn put_text(bytes: &mut Vec<u8>, text: &str) {
    bytes.extend_from_slice(&(text.len() as u32).to_le_bytes());
    bytes.extend_from_slice(text.as_bytes());
}

// Depth-first without recursion, so deep input cannot overflow this stack.
fn encode(input: TokenStream, bytes: &mut Vec<u8>, spans: &mut Vec<Span>) {
    let mut stack = vec![input.into_iter()];
    while let Some(iter) = stack.last_mut() {
        let Some(tree) = iter.next() else {
            stack.pop();
            if !stack.is_empty() {
                bytes.push(TAG_CLOSE);
            }
            continue;
        };
        match tree {
            TokenTree::Group(g) => {
                bytes.push(TAG_OPEN);
                bytes.push(match g.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                let whole = span_id(spans, g.span());
                let open = span_id(spans, g.span_open());
                let close = span_id(spans, g.span_close());
                bytes.extend_from_slice(&whole);
                bytes.extend_from_slice(&open);
                bytes.extend_from_slice(&close);
                stack.push(g.stream().into_iter());
            }
            TokenTree::Ident(i) => {
                let text = i.to_string();
                let (raw, text) = match text.strip_prefix("r#") {
                    Some(rest) => (1, rest),
                    None => (0, text.as_str()),
                };
                bytes.push(TAG_IDENT);
                bytes.push(raw);
                let id = span_id(spans, i.span());
                bytes.extend_from_slice(&id);
                put_text(bytes, text);
            }
            TokenTree::Punct(p) => {
                bytes.push(TAG_PUNCT);
                bytes.push(p.as_char() as u8);
                bytes.push(u8::from(p.spacing() == Spacing::Joint));
                let id = span_id(spans, p.span());
                bytes.extend_from_slice(&id);
            }
            TokenTree::Literal(l) => {
                bytes.push(TAG_LITERAL);
                let id = span_id(spans, l.span());
                bytes.extend_from_slice(&id);
                put_text(bytes, &l.to_string());
            }
        }
    }
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn u8(&mut self) -> u8 {
        let b = self.bytes[self.pos];
        self.pos += 1;
        b
    }

    fn u32(&mut self) -> u32 {
        let b = &self.bytes[self.pos..self.pos + 4];
        self.pos += 4;
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        let t = &self.bytes[self.pos..self.pos + len];
        self.pos += len;
        std::str::from_utf8(t).expect("internal error: the core sent invalid UTF-8")
    }
}

fn decode(bytes: &[u8], spans: &[Span]) -> TokenStream {
    let call_site = Span::call_site();
    let span = |id: u32| -> Span {
        if id == 0 {
            call_site
        } else {
            spans[id as usize - 1]
        }
    };
    let mut r = Reader { bytes, pos: 0 };
    let mut stack: Vec<(Delimiter, Span, Vec<TokenTree>)> =
        vec![(Delimiter::None, call_site, Vec::new())];
    while r.pos < bytes.len() {
        let tree = match r.u8() {
            TAG_IDENT => {
                let raw = r.u8() == 1;
                let s = span(r.u32());
                let text = r.text();
                TokenTree::Ident(if raw {
                    Ident::new_raw(text, s)
                } else {
                    Ident::new(text, s)
                })
            }
            TAG_PUNCT => {
                let ch = r.u8() as char;
                let spacing = if r.u8() == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut p = Punct::new(ch, spacing);
                p.set_span(span(r.u32()));
                TokenTree::Punct(p)
            }
            TAG_LITERAL => {
                let s = span(r.u32());
                let text = r.text();
                let mut l = Literal::from_str(text)
                    .unwrap_or_else(|_| panic!("internal error: bad literal {}", text));
                l.set_span(s);
                TokenTree::Literal(l)
            }
            TAG_OPEN => {
                let delimiter = match r.u8() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                let s = span(r.u32());
                r.u32();
                r.u32();
                stack.push((delimiter, s, Vec::new()));
                continue;
            }
            TAG_CLOSE => {
                let (delimiter, s, trees) = stack.pop().expect("internal error: unbalanced group");
                let mut g = Group::new(delimiter, trees.into_iter().collect());
                g.set_span(s);
                TokenTree::Group(g)
            }
            tag => panic!("internal error: bad token tag {}", tag),
        };
        stack
            .last_mut()
            .expect("internal error: unbalanced group")
            .2
            .push(tree);
    }
    assert!(stack.len() == 1, "internal error: unbalanced group");
    stack.pop().unwrap().2.into_iter().collect()
}
