// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// The fields of a plain struct (an aggregate without bases, such as
// Composition::Item), reached one by one without naming them: a field added
// to the struct is taken in by everything written on top of this, with no list
// to keep. Up to kMaxFields fields.
namespace AggregateFields {

// Turns a plain struct into a tuple of references to its fields, so that generic code can copy,
// compare or merge structs field by field. Everything is settled at compile time: trial
// initialisations count the fields, the count picks one branch of tie, and that branch binds one
// name to each field. forEach and equal work only on the tuples tie returns, so a field added to a
// struct reaches both without an edit here. The tuples own nothing and must not outlive the struct
// they were made from.
inline constexpr std::size_t kMaxFields = 40;

namespace detail {

// Stands in for any one field in a trial aggregate initialisation.
struct AnyField
{
    // Converts to a reference of whatever type the field being initialised asks for, so the trial
    // needs no knowledge of the field types. It is not explicit, because aggregate initialisation
    // converts its initialisers implicitly. The && lets only temporaries convert, which is what
    // both AnyField{} and declval of an AnyField give. There is no body, so a use that is really
    // evaluated would fail to link.
    template<class T>
    operator T &() const &&;  // never called: used unevaluated only
};

// Counts by recursion: Fields holds one AnyField for each initialiser already known to fit, and
// starts empty. An aggregate accepts fewer initialisers than it has fields but not more, so the
// first list that fails is one too long. For a struct of three ints, lists of one, two and three
// fit, the list of four does not, and the result is 3.
template<class T, class... Fields>
constexpr std::size_t countFields()
{
    // Asks whether T can be built from the initialisers so far plus one more. In a template an
    // ill-formed expression inside requires gives false instead of an error, and that false is
    // what ends the recursion. Nothing is built at run time.
    if constexpr (requires { T{std::declval<Fields>()..., AnyField{}}; })
        return countFields<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

}  // namespace detail

// The count depends on the type alone, so no object is needed to ask for it. T is to be given
// without const, as tie does.
template<class T>
inline constexpr std::size_t count = detail::countFields<T>();

// A tuple of references to every field of the struct, in declaration order.
template<class T>
constexpr auto tie(T &item)
{
    // T is deduced with its const when the item is const, as in equal; taking it off lets both
    // forms share one count. The namespace must be spelled out, because the local count hides the
    // template of the same name from its own initialiser onwards.
    constexpr std::size_t count = AggregateFields::count<std::remove_const_t<T>>;
    // Stops the build for a struct without fields, where the count is 0, and for one with more
    // fields than there are branches below. Raising kMaxFields alone is not enough: a struct of 41
    // fields would then pass this check, match no branch and leave tie returning void, so a branch
    // must be added for each new count.
    static_assert(count > 0 && count <= kMaxFields, "AggregateFields: raise kMaxFields");
    // A structured binding must write out exactly as many names as the struct has fields, hence
    // one branch for each count. if constexpr drops the branches not chosen; with a plain if all
    // of them would be compiled, and every binding with the wrong number of names would be an
    // error. A miscount therefore shows as a failed build, not as a field silently left out.
    if constexpr (count == 1) {
        // auto & binds to the item itself, so a0 is another name for its field and not a copy.
        // With a const item the names are const too, and so are the references in the tuple.
        auto &[a0] = item;
        // Even a single field comes back as a tuple, of one element, so forEach and equal need no
        // special case. The tuple is returned by value, but its references lead to the caller's
        // struct and stay good after the names here are gone.
        return std::tie(a0);
    } else if constexpr (count == 2) {
        // Names are bound in declaration order, so element 0 of the tuple is the first field
        // declared. Reordering the fields of a struct changes the order in which forEach visits
        // them and equal compares them.
        auto &[a0, a1] = item;
        return std::tie(a0, a1);
    } else if constexpr (count == 3) {
        auto &[a0, a1, a2] = item;
        return std::tie(a0, a1, a2);
    } else if constexpr (count == 4) {
        auto &[a0, a1, a2, a3] = item;
        return std::tie(a0, a1, a2, a3);
    } else if constexpr (count == 5) {
        auto &[a0, a1, a2, a3, a4] = item;
        return std::tie(a0, a1, a2, a3, a4);
    } else if constexpr (count == 6) {
        auto &[a0, a1, a2, a3, a4, a5] = item;
        return std::tie(a0, a1, a2, a3, a4, a5);
    } else if constexpr (count == 7) {
        auto &[a0, a1, a2, a3, a4, a5, a6] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6);
    } else if constexpr (count == 8) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7);
    } else if constexpr (count == 9) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8);
    } else if constexpr (count == 10) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    } else if constexpr (count == 11) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
    } else if constexpr (count == 12) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
    } else if constexpr (count == 13) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12);
    } else if constexpr (count == 14) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13);
    } else if constexpr (count == 15) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14);
    } else if constexpr (count == 16) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
    } else if constexpr (count == 17) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
    } else if constexpr (count == 18) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17);
    } else if constexpr (count == 19) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18);
    } else if constexpr (count == 20) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19);
    } else if constexpr (count == 21) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20);
    } else if constexpr (count == 22) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21] =
            item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21);
    } else if constexpr (count == 23) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21,
               a22] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22);
    } else if constexpr (count == 24) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23);
    } else if constexpr (count == 25) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24);
    } else if constexpr (count == 26) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25);
    } else if constexpr (count == 27) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26);
    } else if constexpr (count == 28) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27);
    } else if constexpr (count == 29) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28);
    } else if constexpr (count == 30) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29);
    } else if constexpr (count == 31) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30);
    } else if constexpr (count == 32) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31);
    } else if constexpr (count == 33) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32);
    } else if constexpr (count == 34) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33);
    } else if constexpr (count == 35) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34);
    } else if constexpr (count == 36) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35);
    } else if constexpr (count == 37) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36);
    } else if constexpr (count == 38) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37);
    } else if constexpr (count == 39) {
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38);
    } else if constexpr (count == 40) {
        // The last branch, whose count must be the same as kMaxFields.
        auto &[a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
               a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39] = item;
        return std::tie(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                        a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39);
    }
}

// Calls f(field of a, field of b, field of c) for each field in turn.
template<class T, class F>
constexpr void forEach(T &a, const T &b, const T &c, F &&f)
{
    auto as = tie(a);
    const auto bs = tie(b);
    const auto cs = tie(c);
    // A lambda called on the spot, only to get the indices 0 to count - 1 as a pack I. The fold
    // over the comma runs f strictly from left to right: with three fields it is called for field
    // 0, then 1, then 2. f must accept every field type, so it is usually a lambda with auto
    // parameters, and what it returns is ignored.
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (f(std::get<I>(as), std::get<I>(bs), std::get<I>(cs)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(as)>>());
}

// Whether every field of a equals the same field of b.
template<class T>
constexpr bool equal(const T &a, const T &b)
{
    // Tuples of references compare the fields referred to, not their addresses, in order and up to
    // the first difference: (1, 2, 3) against (1, 5, 3) stops at the second field. Each field type
    // needs an ==, and its rules apply, so a floating-point field holding NaN makes a struct
    // unequal even to itself.
    return tie(a) == tie(b);
}

}  // namespace AggregateFields
