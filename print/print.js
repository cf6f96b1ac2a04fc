// Cuts a register document into pages. The document holds its entry rows in
// the hidden table #datasource (two rows per entry, a separator row between
// entries) and one page template (.page); the pages go into #root. Each page
// takes as many whole entries as fit within the page height; an entry taller
// than a page is cut into parts, one page each, every page with its header.
// Entries are measured all at once on one page, the pages made from those
// heights, then laid out once to confirm them: the work grows with the
// number of entries, not with entries times the entries of a page.
(function () {
    'use strict';
    var PAGE_HEIGHT_LIMIT = 740; // CSS pixels of an A4 landscape page, header and foot included
    // The characters of one cell laid out to find where a page ends: a page
    // holds far fewer. Doubled when a cell could take them all.
    var PROBE_CHARACTERS = 20000;

    var source = document.getElementById('source');
    var root = document.getElementById('root');
    var template = source.querySelector('.page');
    var templateBody = template.querySelector('tbody').innerHTML;

    // A page that is laid out but never printed: it holds a copy of the
    // rows of the page being filled, and the rows under test.
    var measure = template.cloneNode(true);
    measure.id = 'tmpPage';
    root.appendChild(measure);
    var measureBody = measure.querySelector('tbody');
    // Another such page, for an entry taller than a page laid out whole.
    var probe = null;

    var rows = Array.prototype.slice.call(document.getElementById('datasource').rows);
    // An entry: its two rows, and the separator that follows all but the last.
    var groups = [];
    for (var i = 0; i < rows.length; i += 3)
        groups.push(rows.slice(i, i + 3));

    var pages = [];
    var pageGroups = []; // the row groups of each page, in order
    var currentBody = null;
    var currentHasRows = false;

    // Pages go before the measuring page: its growth then moves nothing else
    // on the page, and each measure lays out only the page under test.
    function addPage() {
        var page = template.cloneNode(true);
        root.insertBefore(page, measure);
        pages.push(page);
        pageGroups.push([]);
        currentBody = page.querySelector('tbody');
        currentHasRows = false;
    }

    function place(group) {
        group.forEach(function (row) {
            currentBody.appendChild(row);
        });
        pageGroups[pageGroups.length - 1].push(group);
        currentHasRows = true;
    }

    // Every entry laid out once, all on the measuring page: the height of a
    // page holding a run of entries is the page without them plus the run's
    // extent there. One layout, then only reads. The rows leave the
    // measuring page, which is empty again for the entries taller than a page.
    function measureEntries() {
        var all = document.createDocumentFragment();
        rows.forEach(function (row) {
            all.appendChild(row);
        });
        measureBody.appendChild(all);
        var spans = groups.map(function (group) {
            return {
                top: group[0].getBoundingClientRect().top,
                bottom: group[group.length - 1].getBoundingClientRect().bottom
            };
        });
        var base = measure.getBoundingClientRect().height;
        var widths = headWidths(measure);
        if (spans.length > 0)
            base -= spans[spans.length - 1].bottom - spans[0].top;
        var emptyBody = document.createElement('tbody');
        emptyBody.innerHTML = templateBody;
        measureBody.parentNode.replaceChild(emptyBody, measureBody);
        measureBody = emptyBody;
        return {base: base, spans: spans, widths: widths};
    }

    function isSeparator(row) {
        return row.cells.length === 1 && row.cells[0].className === 'separator';
    }

    function cellsOf(entryRows) {
        var cells = [];
        entryRows.forEach(function (row) {
            Array.prototype.push.apply(cells, row.cells);
        });
        return cells;
    }

    // Copies of the entry's rows showing `texts`, one per cell in row order.
    function makePart(entry, texts, separator) {
        var part = entry.map(function (row) {
            var copy = row.cloneNode(true);
            copy.classList.add('cut');
            return copy;
        });
        cellsOf(part).forEach(function (cell, index) {
            if (cell.textContent !== texts[index])
                cell.textContent = texts[index];
        });
        if (separator)
            part.push(separator.cloneNode(true));
        return part;
    }

    // The height of an otherwise empty page holding `part`.
    function heightWith(part) {
        measureBody.innerHTML = templateBody;
        part.forEach(function (row) {
            measureBody.appendChild(row);
        });
        return measure.getBoundingClientRect().height;
    }

    // How many first characters of `node` end at or above `limit` (client
    // coordinates). Characters further in the text never end higher.
    function fittingLength(node, limit) {
        var range = document.createRange();
        var low = 0;
        var high = node.length;
        while (low < high) {
            var middle = Math.ceil((low + high) / 2);
            range.setStart(node, middle - 1);
            range.setEnd(node, middle);
            var rect = range.getBoundingClientRect();
            if (rect.height === 0) { // a space swallowed by a line break
                range.setStart(node, 0);
                rect = range.getBoundingClientRect();
            }
            if (rect.bottom <= limit)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    function textBottom(cells) {
        var bottom = -Infinity;
        var range = document.createRange();
        cells.forEach(function (cell) {
            if (!cell.firstChild)
                return;
            range.selectNodeContents(cell);
            bottom = Math.max(bottom, range.getBoundingClientRect().bottom);
        });
        return bottom;
    }

    // On an empty page: the first part of an entry that fits on it and the
    // texts left for the next pages (null when the whole entry fits). The
    // measuring page is left holding the part's rows.
    function cutPart(entry, texts, separator) {
        for (var probed = PROBE_CHARACTERS;; probed *= 2) {
            var shown = texts.map(function (text) {
                return text.length > probed ? text.slice(0, probed) : text;
            });
            var whole = shown.every(function (text, index) {
                return text.length === texts[index].length;
            });
            var trial = makePart(entry, shown, whole ? separator : null);
            var height = heightWith(trial);
            if (height <= PAGE_HEIGHT_LIMIT) {
                if (whole)
                    return {rows: trial, rest: null, height: height};
                continue; // more than was laid out fits
            }

            // The entry laid out whole (as far as probed) on a page of its
            // own; the page ends where its text must stop.
            if (!probe) {
                probe = template.cloneNode(true);
                probe.id = 'tmpProbe';
                root.appendChild(probe);
            }
            var probeBody = probe.querySelector('tbody');
            probeBody.innerHTML = templateBody;
            makePart(entry, shown, null).forEach(function (row) {
                probeBody.appendChild(row);
            });
            var cells = cellsOf(Array.prototype.slice.call(probeBody.rows, -entry.length));
            var limit = textBottom(cells) - (height - PAGE_HEIGHT_LIMIT);
            var biggerProbe = false;
            for (var attempt = 0; attempt < 20; ++attempt) {
                var lengths = cells.map(function (cell) {
                    return cell.firstChild ? fittingLength(cell.firstChild, limit) : 0;
                });
                biggerProbe = lengths.some(function (length, index) {
                    return length === shown[index].length && length < texts[index].length;
                });
                if (biggerProbe)
                    break;
                var placed = texts.map(function (text, index) {
                    return text.slice(0, lengths[index]);
                });
                var part = makePart(entry, placed, null);
                height = heightWith(part);
                var progress = lengths.some(function (length) {
                    return length > 0;
                });
                if (height <= PAGE_HEIGHT_LIMIT || !progress || attempt === 19) {
                    if (!progress) { // not one line fits: the rest goes whole, over the page
                        var all = makePart(entry, texts, separator);
                        return {rows: all, rest: null, height: heightWith(all)};
                    }
                    return {
                        rows: part,
                        rest: texts.map(function (text, index) {
                            return text.slice(lengths[index]);
                        }),
                        height: height
                    };
                }
                limit -= Math.max(1, height - PAGE_HEIGHT_LIMIT);
            }
        }
    }

    // An entry taller than an empty page, from the current empty page on.
    // Returns the height of its last page, which may take further entries.
    function placeAcrossPages(group) {
        var separator = group.filter(isSeparator)[0] || null;
        var entry = group.filter(function (row) {
            return !isSeparator(row);
        });
        var texts = cellsOf(entry).map(function (cell) {
            return cell.textContent;
        });
        for (;;) {
            var part = cutPart(entry, texts, separator);
            // The measuring page holds the part: the page is copied from it.
            var copies = part.rows.map(function (row) {
                return row.cloneNode(true);
            });
            copies.part = true;
            place(copies);
            if (part.rest === null)
                return part.height;
            texts = part.rest;
            addPage();
        }
    }

    // Whole entries in order, each page taking as many as fit.
    function paginate() {
        var layout = measureEntries();
        var base = layout.base; // the current page without its run of measured entries
        var runTop = null; // where that run starts on the measuring page
        addPage();
        groups.forEach(function (group, index) {
            var span = layout.spans[index];
            var top = runTop === null ? span.top : runTop;
            if (base + span.bottom - top <= PAGE_HEIGHT_LIMIT) {
                place(group);
                runTop = top;
                return;
            }
            if (currentHasRows) {
                addPage();
                base = layout.base;
                runTop = null;
                if (base + span.bottom - span.top <= PAGE_HEIGHT_LIMIT) {
                    place(group);
                    runTop = span.top;
                    return;
                }
            }
            base = placeAcrossPages(group);
        });
        return layout.widths;
    }

    function headWidths(page) {
        return Array.prototype.map.call(page.querySelectorAll('thead th'), function (cell) {
            return cell.getBoundingClientRect().width;
        });
    }

    function sameWidths(a, b) {
        return a.length === b.length && a.every(function (width, index) {
            return Math.abs(width - b[index]) < 0.01;
        });
    }

    function moveToStart(page, group) {
        var body = page.querySelector('tbody');
        var after = body.rows[0].nextSibling; // after the rule under the table head
        group.forEach(function (row) {
            body.insertBefore(row, after);
        });
    }

    // Page `p` filled by the rule itself, each entry laid out on the page: its
    // last entries move on while it is too high, the next page's first
    // entries come back while they fit. The parts of an entry taller than a
    // page stay where they are. True when the next page starts elsewhere.
    function fillByLayout(p) {
        var pushed = false;
        var pulled = false;
        var height = pages[p].getBoundingClientRect().height;
        while (height > PAGE_HEIGHT_LIMIT && pageGroups[p].length > 1
               && !pageGroups[p][pageGroups[p].length - 1].part) {
            if (p + 1 === pages.length)
                addPage();
            var last = pageGroups[p].pop();
            moveToStart(pages[p + 1], last);
            pageGroups[p + 1].unshift(last);
            pushed = true;
            height = pages[p].getBoundingClientRect().height;
        }
        while (!pushed && p + 1 < pages.length && pageGroups[p + 1].length > 0 && !pageGroups[p + 1][0].part) {
            var next = pageGroups[p + 1][0];
            var body = pages[p].querySelector('tbody');
            next.forEach(function (row) {
                body.appendChild(row);
            });
            if (pages[p].getBoundingClientRect().height > PAGE_HEIGHT_LIMIT) {
                moveToStart(pages[p + 1], next);
                break;
            }
            pageGroups[p].push(pageGroups[p + 1].shift());
            pulled = true;
            if (pageGroups[p + 1].length === 0) {
                root.removeChild(pages[p + 1]);
                pages.splice(p + 1, 1);
                pageGroups.splice(p + 1, 1);
            }
        }
        return pushed || pulled;
    }

    // The pages as laid out on their own, all read in one layout. A page
    // whose columns came out as on the measuring page is as measured; another
    // one (its own values can make its columns wider or narrower) is filled
    // by laying it out, and so is the page after one that changed.
    function settlePages(measuredWidths) {
        var layouts = pages.map(function (page) {
            return {height: page.getBoundingClientRect().height, widths: headWidths(page)};
        });
        pages.forEach(function (page, index) {
            page.laidOut = layouts[index];
        });
        var startMoved = false;
        for (var p = 0; p < pages.length; ++p) {
            var laidOut = pages[p].laidOut;
            if (!startMoved && laidOut && laidOut.height <= PAGE_HEIGHT_LIMIT
                && sameWidths(laidOut.widths, measuredWidths))
                continue;
            startMoved = fillByLayout(p);
        }
        currentBody = pages[pages.length - 1].querySelector('tbody');
    }

    var measuredWidths = paginate();
    settlePages(measuredWidths);

    root.removeChild(measure);
    if (probe)
        root.removeChild(probe);
    source.parentNode.removeChild(source);

    pages.forEach(function (page, index) {
        // The page number sits in the second block of the page header, away
        // from any value typed by a user.
        var numbers = page.firstElementChild.children[1];
        numbers.innerHTML = numbers.innerHTML.replace('{curPage}', String(index + 1))
                                .replace('{totalPage}', String(pages.length));
        if (index > 0) {
            var pageBreak = document.createElement('div');
            pageBreak.className = 'page-break';
            page.insertBefore(pageBreak, page.firstChild);
        }
    });

    var closing = document.createElement('tbody');
    closing.innerHTML = "<tr><td colspan='13' class='separator'>&nbsp;</td></tr>";
    currentBody.appendChild(closing.firstChild);
})();
