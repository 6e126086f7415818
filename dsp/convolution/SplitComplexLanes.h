#pragma once

// Split complex values, one register of lanes for the real parts and one for the imaginary parts,
// over a register type's primitives. Ops gives Reg, width and load, store, add, sub and mul; each
// file that includes this gives its own Ops (inside an unnamed namespace), so each instruction set
// gets its own copy.
namespace split_complex
{
template <typename Ops>
struct Lanes
{
    typename Ops::Reg r, i;

    static Lanes load (const float* re, const float* im) noexcept { return { Ops::load (re), Ops::load (im) }; }
};

template <typename Ops>
inline void store (float* re, float* im, Lanes<Ops> v) noexcept
{
    Ops::store (re, v.r);
    Ops::store (im, v.i);
}
template <typename Ops> inline Lanes<Ops> add (Lanes<Ops> a, Lanes<Ops> b) noexcept { return { Ops::add (a.r, b.r), Ops::add (a.i, b.i) }; }
template <typename Ops> inline Lanes<Ops> sub (Lanes<Ops> a, Lanes<Ops> b) noexcept { return { Ops::sub (a.r, b.r), Ops::sub (a.i, b.i) }; }
template <typename Ops>
inline Lanes<Ops> mul (Lanes<Ops> a, Lanes<Ops> w) noexcept
{
    return { Ops::sub (Ops::mul (a.r, w.r), Ops::mul (a.i, w.i)), Ops::add (Ops::mul (a.r, w.i), Ops::mul (a.i, w.r)) };
}
template <typename Ops>
inline Lanes<Ops> mulConj (Lanes<Ops> a, Lanes<Ops> w) noexcept
{
    return { Ops::add (Ops::mul (a.r, w.r), Ops::mul (a.i, w.i)), Ops::sub (Ops::mul (a.i, w.r), Ops::mul (a.r, w.i)) };
}

// Two radix-2 stages of the forward transform (half-sizes h then h / 2), Ops::width values at a time.
template <typename Ops>
inline void forwardPair (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    using V = Lanes<Ops>;
    const int q = h / 2;
    for (int b = 0; b < m; b += 2 * h)
        for (int j = 0; j < q; j += Ops::width)
        {
            float* r0 = re + b + j;
            float* i0 = im + b + j;
            const auto x0 = V::load (r0, i0), x1 = V::load (r0 + q, i0 + q), x2 = V::load (r0 + 2 * q, i0 + 2 * q), x3 = V::load (r0 + 3 * q, i0 + 3 * q);
            const auto wa = V::load (tr + h + j, ti + h + j), wb = V::load (tr + h + j + q, ti + h + j + q), wc = V::load (tr + q + j, ti + q + j);
            const auto y0 = add (x0, x2), y2 = mul (sub (x0, x2), wa);
            const auto y1 = add (x1, x3), y3 = mul (sub (x1, x3), wb);
            store (r0, i0, add (y0, y1));
            store (r0 + q, i0 + q, mul (sub (y0, y1), wc));
            store (r0 + 2 * q, i0 + 2 * q, add (y2, y3));
            store (r0 + 3 * q, i0 + 3 * q, mul (sub (y2, y3), wc));
        }
}
} // namespace split_complex
