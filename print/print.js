// Cuts a register document into pages. The document holds its entry rows in
// the hidden table #datasource (two rows per entry, a separator row between
// entries) and one page template (.page); the pages go into #root. Each page
// takes as many whole entries as fit within the page height.
(function () {
    'use strict';
    var PAGE_HEIGHT_LIMIT = 740; // CSS pixels of an A4 landscape page, header and foot included

    var source = document.getElementById('source');
    var root = document.getElementById('root');
    var template = source.querySelector('.page');
    var templateBody = template.querySelector('tbody').innerHTML;

    // A page that is laid out but never printed: the rows under test go there.
    var measure = template.cloneNode(true);
    measure.id = 'tmpPage';
    root.appendChild(measure);
    var measureBody = measure.querySelector('tbody');

    var rows = Array.prototype.slice.call(document.getElementById('datasource').rows);
    var pages = [];
    var currentBody = null;
    var currentHasRows = false;

    // Pages go before the measuring page: its growth then moves nothing else
    // on the page, and each measure lays out only the page under test.
    function addPage() {
        measureBody.innerHTML = templateBody;
        var page = template.cloneNode(true);
        root.insertBefore(page, measure);
        pages.push(page);
        currentBody = page.querySelector('tbody');
        currentHasRows = false;
    }

    function fits(group) {
        group.forEach(function (row) {
            measureBody.appendChild(row.cloneNode(true));
        });
        return measure.getBoundingClientRect().height <= PAGE_HEIGHT_LIMIT;
    }

    function place(group) {
        group.forEach(function (row) {
            currentBody.appendChild(row);
        });
        currentHasRows = true;
    }

    addPage();
    for (var i = 0; i < rows.length; i += 3) {
        var group = rows.slice(i, i + 3);
        if (!fits(group) && currentHasRows) {
            addPage();
            fits(group);
        }
        // A group taller than an empty page still gets a page of its own;
        // the next group then starts a new one.
        place(group);
    }

    root.removeChild(measure);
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
