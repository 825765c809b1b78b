// The special members of the node holders, compiled once here for every
// form the nodes hold, so that copying or dropping a node elsewhere is a call.
#include "platform/syntax.h"

#include "platform/one_of_members.h"
#include "platform/rebuild_assign.h"

namespace korvo {

// Defines the copying, moving and destruction of the node holders. Tokens and groups work member
// by member, HeapValue owns one heap object and clones it on copy, and SeparatedList assigns by
// rebuilding itself. Since nodes nest through these holders, copying or dropping one runs down its
// whole subtree. The template members are defined only here, so the explicit instantiations must
// cover the types that nodes use.
SyntaxToken::SyntaxToken(const SyntaxToken& o) = default;
SyntaxToken::SyntaxToken(SyntaxToken&& o) noexcept = default;
SyntaxToken& SyntaxToken::operator=(const SyntaxToken& o) = default;
SyntaxToken& SyntaxToken::operator=(SyntaxToken&& o) noexcept = default;
SyntaxToken::~SyntaxToken() = default;

SyntaxGroup::SyntaxGroup(const SyntaxGroup& o) = default;
SyntaxGroup::SyntaxGroup(SyntaxGroup&& o) noexcept = default;
SyntaxGroup& SyntaxGroup::operator=(const SyntaxGroup& o) = default;
SyntaxGroup& SyntaxGroup::operator=(SyntaxGroup&& o) noexcept = default;
SyntaxGroup::~SyntaxGroup() = default;

// The copy is made before the old value goes, since `o` may be part of it.
template <class T>
HeapValue<T>::HeapValue(const HeapValue& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
template <class T>
HeapValue<T>& HeapValue<T>::operator=(const HeapValue& o) {
  // The clone is built before exchange touches p_, so if copying throws, the old value stays in
  // place.
  if (this != &o) delete std::exchange(p_, o.p_ ? new T(*o.p_) : nullptr);
  return *this;
}
template <class T>
HeapValue<T>& HeapValue<T>::operator=(HeapValue&& o) noexcept {
  // `o` may sit inside the value being deleted; it is nulled first, so its destructor can't free
  // the object just taken.
  if (this != &o) delete std::exchange(p_, std::exchange(o.p_, nullptr));
  return *this;
}
template <class T>
HeapValue<T>::~HeapValue() {
  delete p_;
}

// Box and OptionalBox share these bases, so a new T in either needs a line here.
template class HeapValue<TypeSyntax>;
template class HeapValue<ExpressionSyntax>;
template class HeapValue<TypeBareFn>;
template class HeapValue<TypeMacro>;
template class HeapValue<QSelf>;
template class HeapValue<BoundLifetimes>;
template class HeapValue<AngleBracketedArgs>;
template class HeapValue<LifetimeSyntax>;

template <class T, class Sep>
SeparatedList<T, Sep>::SeparatedList(const SeparatedList& o)
    : elements(o.elements), separators(o.separators) {}
// Must stay noexcept, as rebuild_assign asserts it and both assignments below rely on it.
template <class T, class Sep>
SeparatedList<T, Sep>::SeparatedList(SeparatedList&& o) noexcept
    : elements(std::move(o.elements)), separators(std::move(o.separators)) {}
template <class T, class Sep>
SeparatedList<T, Sep>& SeparatedList<T, Sep>::operator=(const SeparatedList& o) {
  return rebuild_assign(*this, o);
}
template <class T, class Sep>
SeparatedList<T, Sep>& SeparatedList<T, Sep>::operator=(SeparatedList&& o) noexcept {
  return rebuild_assign(*this, std::move(o));
}
template <class T, class Sep>
SeparatedList<T, Sep>::~SeparatedList() {}

template struct SeparatedList<LifetimeSyntax>;
template struct SeparatedList<VariantSyntax>;
template struct SeparatedList<FieldSyntax>;
template struct SeparatedList<TypeSyntax>;
// `::` is two punct tokens, so paths need OpToken separators, not the default SyntaxToken.
template struct SeparatedList<PathSegment, OpToken>;
template struct SeparatedList<TypeParamBound>;
template struct SeparatedList<PredicateSyntax>;
template struct SeparatedList<ParamSyntax>;
template struct SeparatedList<GenericArgument>;
template struct SeparatedList<ExpressionSyntax>;
template struct SeparatedList<BareFnArg>;

// Uses the same list as the header's extern line, so a variant added there is covered here too.
KORVO_SYNTAX_FORMS(KORVO_ONE_OF_MEMBERS)

}  // namespace korvo
