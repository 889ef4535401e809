#pragma once
// Triangle coordinates of a point in a polygon's plane, shared by the view
// rays and the shadow rays so that both find the same faces.
//
// PolyEdge holds the projection onto the plane (p, q) that keeps the largest
// area: the second edge's p and q, the first edge's q and p, 1 / determinant
// and the projection code (1 xy, 2 xz, 3 yz); a quad adds its third edge's p
// and q and that triangle's 1 / determinant in entries 6 to 8. (fp, fq) are
// the point's offsets from corner 0 on p and q.

struct TriangleCoords {
    float u, v;
};

// Triangle (0, 1, 2): u runs along corner 1, v along corner 2.
[[gnu::always_inline]] inline TriangleCoords FirstTriangleCoords(const float* e, float fp,
                                                                 float fq) {
    return {(e[0] * fq - e[1] * fp) * e[4], (e[2] * fp - e[3] * fq) * e[4]};
}

// A quad's triangle (0, 2, 3): its first edge is the first triangle's second
// edge, so u runs along corner 2 and v along corner 3.
[[gnu::always_inline]] inline TriangleCoords SecondTriangleCoords(const float* e, float fp,
                                                                  float fq) {
    return {(e[6] * fq - e[7] * fp) * e[8], (e[1] * fp - e[0] * fq) * e[8]};
}

// Inside with a tolerance of 0.001 on every edge.
[[gnu::always_inline]] inline bool InsideTriangleCoords(TriangleCoords c) {
    return c.u + c.v <= 1.001f && c.u >= -0.001f && c.v >= -0.001f;
}
