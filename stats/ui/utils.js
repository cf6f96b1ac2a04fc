// Chart script of the statistics page. The program calls the functions below
// with texts only; every label, title and value is inserted as text, never as
// markup (the title alone arrives already escaped by the program).

window.devicePixelRatio = 2;

var chartColors = [
    'rgb(54, 162, 235)', 'rgb(255, 99, 132)', 'rgb(255, 159, 64)', 'rgb(255, 205, 86)', 'rgb(75, 192, 192)',
    'rgb(153, 102, 255)', 'rgb(201, 203, 207)', '#756bb1', '#c51b8a', '#d95f0e'
];

function color(index) {
    return chartColors[index % chartColors.length];
}

// Printing: a canvas does not always print, its image does.
function beforePrint() {
    $('canvas').each(function () {
        $('<img class="chartimg" style="max-width: 100%;">').attr('src', this.toDataURL()).insertAfter(this);
        $(this).hide();
    });
}

function afterPrint() {
    $('.chartimg').remove();
    $('canvas').show();
}

(function () {
    var printing = false;
    function begin() {
        if (!printing) {
            printing = true;
            beforePrint();
        }
    }
    function end() {
        if (printing) {
            printing = false;
            afterPrint();
        }
    }
    var query = window.matchMedia('print');
    query.addListener(function (media) {
        if (media.matches)
            begin();
        else
            end();
    });
    window.addEventListener('beforeprint', begin);
    window.addEventListener('afterprint', end);
})();

function reset() {
    // Charts of the removed canvases would live on, listening to the window.
    for (var key in Chart.instances)
        Chart.instances[key].destroy();
    $('#content').empty();
}

function setTitle(title) {
    $('#ptitle').html(title);
}

function setNbSalarie(nb) {
    $('.nbSalarie').text(nb);
}

function addContent(content) {
    $('#content').append(content);
}

function parseData(data) {
    return typeof data === 'string' ? JSON.parse(data) : data;
}

function genDataTable(id, data) {
    var table = $('<table class="table table-bordered table-striped table-condensed"></table>');
    var head = $('<tr></tr>').append($('<th></th>'));
    data.dataset.forEach(function (series) {
        head.append($('<th style="text-align: center;"></th>').text(series.title));
    });
    table.append($('<thead></thead>').append(head));
    var body = $('<tbody></tbody>');
    data.labels.forEach(function (label, index) {
        var row = $('<tr></tr>').append($('<td style="text-align: center; white-space: nowrap;"></td>').text(label));
        data.dataset.forEach(function (series) {
            var value = series.values[index];
            row.append($('<td style="text-align: center;"></td>').text(value === undefined ? '' : String(value)));
        });
        body.append(row);
    });
    table.append(body);
    $('#t' + id).append(table);
}

// One block per chart, always on one column: the canvas, then its table.
function genDataStruct(prefix, data) {
    data.oneCol = true;
    var id = prefix + ($('#content').children('.ligne').length + 1);
    var block = $('<div class="ligne" style="width: 700px; margin-left: auto; margin-right: auto;"></div>');
    block.append($('<canvas></canvas>').attr('id', id));
    block.append($('<div></div>').attr('id', 't' + id));
    $('#content').append(block);
    return id;
}

function datasets(data, options) {
    return data.dataset.map(function (series, index) {
        var set = {
            label: series.title,
            data: series.values,
            backgroundColor: series.bgColor || color(index),
            borderColor: series.borderColor || 'black',
            borderWidth: 0
        };
        for (var key in options)
            set[key] = options[key];
        return set;
    });
}

function integerTicks(value) {
    if (Math.floor(value) === value)
        return Math.abs(value);
}

function labelTitle(items, chartData) {
    return items.length ? chartData.labels[items[0].index] : '';
}

function commonOptions(title) {
    return {
        responsive: true,
        maintainAspectRatio: true,
        legend: {display: true, position: 'right'},
        title: {display: true, text: title}
    };
}

function drawChart(id, config) {
    var context = document.getElementById(id).getContext('2d');
    return new Chart(context, config);
}

function barChart(prefix, type, title, data) {
    data = parseData(data);
    var id = genDataStruct(prefix, data);
    genDataTable(id, data);
    var stacked = !data.noStacked;
    var valueAxis = [{stacked: stacked, ticks: {beginAtZero: true, callback: integerTicks}}];
    var labelAxis = [{stacked: stacked}];
    var options = commonOptions(title);
    if (type === 'horizontalBar') {
        labelAxis[0].position = 'right';
        options.scales = {xAxes: valueAxis, yAxes: labelAxis};
    } else {
        options.scales = {xAxes: labelAxis, yAxes: valueAxis};
    }
    options.tooltips = {callbacks: {title: labelTitle}};
    return drawChart(id, {
        type: type,
        data: {labels: data.labels, datasets: datasets(data, {borderWidth: 1})},
        options: options
    });
}

function addVBar(title, data) {
    return barChart('BarV', 'bar', title, data);
}

function addHBar(title, data) {
    return barChart('BarH', 'horizontalBar', title, data);
}

function addPie(title, data) {
    data = parseData(data);
    var id = genDataStruct('Pie', data);
    genDataTable(id, data);
    var sets = data.dataset.map(function (series) {
        return {
            label: series.title,
            data: series.values,
            backgroundColor: chartColors,
            borderColor: 'black',
            borderWidth: 0
        };
    });
    return drawChart(id, {type: 'pie', data: {labels: data.labels, datasets: sets}, options: commonOptions(title)});
}

function addLines(title, data) {
    data = parseData(data);
    var id = genDataStruct('Lines', data);
    genDataTable(id, data);
    var stacked = !data.noStacked;
    var sets = datasets(data, {type: 'line', fill: 'origin', lineTension: 0.000001, steppedLine: true});
    sets.forEach(function (set, index) {
        set.borderColor = color(index);
        set.backgroundColor = color(index);
    });
    var options = commonOptions(title);
    options.scales = {
        xAxes: [{stacked: stacked}],
        yAxes: [{stacked: stacked, ticks: {beginAtZero: true, callback: integerTicks}}]
    };
    options.tooltips = {mode: 'index', intersect: false, callbacks: {title: labelTitle}};
    return drawChart(id, {type: 'bar', data: {labels: data.labels, datasets: sets}, options: options});
}

function addPyramideAge(title, data) {
    data = parseData(data);
    var id = genDataStruct('Age', data);
    genDataTable(id, data);
    // Men to the left, women to the right.
    if (data.dataset.length === 2) {
        data.dataset[0].values = data.dataset[0].values.map(function (value) {
            return -Number(value);
        });
    }
    var largest = 0;
    data.dataset.forEach(function (series) {
        series.values.forEach(function (value) {
            largest = Math.max(largest, Math.abs(Number(value)));
        });
    });
    var stacked = !data.noStacked;
    var options = commonOptions(title);
    options.scales = {
        xAxes: [{stacked: stacked, ticks: {suggestedMin: -largest, suggestedMax: largest, callback: integerTicks}}],
        yAxes: [{stacked: stacked, position: 'right'}]
    };
    options.tooltips = {
        callbacks: {
            title: function (items, chartData) {
                return 'Tranche ' + labelTitle(items, chartData) + ' ans';
            },
            label: function (item, chartData) {
                return chartData.datasets[item.datasetIndex].label + ': ' + Math.abs(item.xLabel);
            }
        }
    };
    return drawChart(id, {
        type: 'horizontalBar',
        data: {labels: data.labels, datasets: datasets(data, {borderWidth: 2})},
        options: options
    });
}
