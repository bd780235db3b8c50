// Stand-in page of the desktop program until the front-end is built: shows
// which window it runs in.
const root = document.getElementById("root");
const label = window.__pelvaro ? window.__pelvaro.label : "tarayıcı";
const title = document.createElement("h1");
title.textContent = "Pelvaro POS";
const note = document.createElement("p");
note.textContent = label === "customer" ? "Müşteri ekranı" : "Ön yüz henüz derlenmedi (" + label + ")";
root.append(title, note);
